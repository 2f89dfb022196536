"""Fixed business data of the stand-in: prices, quotas and the platform home's configuration."""

import copy
import math

FREE_QUOTA_TOTAL = 3

# Key -> package. `valid_days` is how long the package's points (and, for cards, the card) last.
PACKAGES = {
    "vip98": {"price_fen": 9800, "points": 98, "name": "基础月卡", "vip_days": 30, "valid_days": 30},
    "vip980": {"price_fen": 98000, "points": 980, "name": "进阶月卡", "vip_days": 30, "valid_days": 30},
    "vip1980": {"price_fen": 198000, "points": 1980, "name": "旗舰月卡", "vip_days": 30, "valid_days": 30},
    "recharge": {"price_fen": 10000, "points": 100, "name": "点数充值", "vip_days": 0, "valid_days": 365},
}

PAY_CHANNELS = ("wechat", "douyin", "alipay")


def pricing_answer() -> dict:
    return {
        "packages": {
            key: {"price_fen": p["price_fen"], "points": p["points"], "name": p["name"]}
            for key, p in PACKAGES.items()
        }
    }


_DEFAULT_CONFIG = {
    "banner": {
        "title": "Orvane AI 管理 · 工具平台",
        "subtitle": "一个账号，畅用全部 AI 工具。点数通用，月卡更划算。",
    },
    "tools": [
        {
            "id": "pictoloom",
            "name": "Orvane 图片转代码",
            "description": "把设计稿截图、录屏视频或文字描述直接变成可运行的生产级代码，一次生成多个方案对比挑选。",
            "features": ["截图生成", "视频生成", "文字描述生成", "多方案对比", "点击改图"],
            "icon": {"type": "icon", "value": "image", "color": "#197BEB"},
            "iconColor": "#197BEB",
            "path": "/tools/pictoloom",
            "status": "online",
            "priceNote": "图片按方案扣点 · 视频 10 点/次",
            "sort": 10,
            "launchedAt": "2026-08-01",
        },
        {
            "id": "clipforge",
            "name": "Orvane 视频剪辑助手",
            "description": "上传素材，自动粗剪、配字幕与配乐，几分钟得到可发布的短视频。",
            "features": ["自动粗剪", "智能字幕", "配乐推荐"],
            "icon": {"type": "icon", "value": "video", "color": "#7C5CFF"},
            "iconColor": "#7C5CFF",
            "path": "/",
            "status": "coming-soon",
            "priceNote": "按时长扣点 · 上线后公布",
            "buttonText": "敬请期待",
            "sort": 20,
        },
        {
            "id": "copywand",
            "name": "Orvane 文案魔杖",
            "description": "输入产品要点，生成标题、卖点与详情页文案，多种语气一键切换。",
            "features": ["标题生成", "卖点提炼", "多语气改写"],
            "icon": {"type": "icon", "value": "wand", "color": "#0E9F6E"},
            "iconColor": "#0E9F6E",
            "path": "/",
            "status": "coming-soon",
            "priceNote": "按字数扣点 · 上线后公布",
            "buttonText": "敬请期待",
            "sort": 30,
        },
    ],
    "comingSoon": {"title": "更多工具", "subtitle": "Orvane AI 将持续上架新工具"},
    "footer": {
        "copyright": "© 2026 Orvane AI · 维墨科技有限公司",
        "icp": "沪ICP备00000000号-1（演示环境）",
    },
    "layout": {"sidebarWidth": 200, "bannerHeight": 116, "gridColumns": 2, "cardGap": 16},
}


def default_config() -> dict:
    return copy.deepcopy(_DEFAULT_CONFIG)


# -- what a published configuration must look like -----------------------------------------------

MAX_TOOLS = 200
SECTION_TEXTS = {
    "banner": ("title", "subtitle"),
    "comingSoon": ("title", "subtitle"),
    "footer": ("copyright", "icp"),
}
LAYOUT_NUMBERS = ("sidebarWidth", "bannerHeight", "gridColumns", "cardGap")
TOOL_TEXTS_REQUIRED = ("name", "description")
TOOL_TEXTS_OPTIONAL = ("iconColor", "path", "priceNote", "buttonText", "launchedAt")
TOOL_STATUSES = ("online", "coming-soon")
ICON_TYPES = ("icon", "image", "url")


def _is_finite(value) -> bool:
    return isinstance(value, (int, float)) and not isinstance(value, bool) and math.isfinite(value)


def _is_number(value) -> bool:
    return _is_finite(value) and value >= 0


def _tool_problem(tool, where: str) -> str | None:
    if not isinstance(tool, dict):
        return f"{where} 必须是对象"
    if not isinstance(tool.get("id"), str) or not tool["id"].strip():
        return f"{where}.id 必须是非空文本"
    for name in TOOL_TEXTS_REQUIRED:
        if not isinstance(tool.get(name), str):
            return f"{where}.{name} 必须是文本"
    features = tool.get("features")
    if not isinstance(features, list) or not all(isinstance(f, str) for f in features):
        return f"{where}.features 必须是文本列表"
    for name in TOOL_TEXTS_OPTIONAL:
        if name in tool and not isinstance(tool[name], str):
            return f"{where}.{name} 必须是文本"
    if "status" in tool and tool["status"] not in TOOL_STATUSES:
        return f"{where}.status 必须是 online 或 coming-soon"
    if "sort" in tool and not _is_finite(tool["sort"]):
        return f"{where}.sort 必须是数字"
    if "cardHeight" in tool and not _is_number(tool["cardHeight"]):
        return f"{where}.cardHeight 必须是非负数字"
    icon = tool.get("icon")
    if "icon" in tool and not isinstance(icon, str):
        if not isinstance(icon, dict) or icon.get("type") not in ICON_TYPES or not isinstance(icon.get("value"), str):
            return f"{where}.icon 必须是图标名或 {{type, value}} 对象"
        if "color" in icon and not isinstance(icon["color"], str):
            return f"{where}.icon.color 必须是文本"
    return None


def config_problem(config) -> str | None:
    """Why `config` is not a configuration the platform home can show, or None when it is."""
    if not isinstance(config, dict):
        return "config 必须是 JSON 对象"
    for section, names in SECTION_TEXTS.items():
        if section not in config:
            continue
        value = config[section]
        if not isinstance(value, dict):
            return f"config.{section} 必须是对象"
        for name in names:
            if name in value and not isinstance(value[name], str):
                return f"config.{section}.{name} 必须是文本"
    if "layout" in config:
        layout = config["layout"]
        if not isinstance(layout, dict):
            return "config.layout 必须是对象"
        for name in LAYOUT_NUMBERS:
            if name in layout and not _is_number(layout[name]):
                return f"config.layout.{name} 必须是非负数字"
    if "tools" in config:
        tools = config["tools"]
        if not isinstance(tools, list):
            return "config.tools 必须是列表"
        if len(tools) > MAX_TOOLS:
            return f"config.tools 最多 {MAX_TOOLS} 个工具"
        seen = set()
        for index, tool in enumerate(tools):
            problem = _tool_problem(tool, f"config.tools[{index}]")
            if problem:
                return problem
            if tool["id"] in seen:
                return f"config.tools[{index}].id 重复：{tool['id']}"
            seen.add(tool["id"])
    return None
