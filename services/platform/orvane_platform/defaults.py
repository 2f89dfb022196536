"""Fixed business data of the stand-in: prices, quotas and the platform home's configuration."""

import copy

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
