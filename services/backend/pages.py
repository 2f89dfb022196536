"""Deterministic pages the stand-in "generates": built from the request alone, styled inline
so they look finished without any network access."""

from __future__ import annotations

import html
import re

# One accent per option, so the options of a version are told apart at a glance.
PALETTES = [
    {"accent": "#4f46e5", "soft": "#eef2ff", "ink": "#1e1b4b"},
    {"accent": "#0d9488", "soft": "#ecfdf5", "ink": "#134e4a"},
    {"accent": "#db2777", "soft": "#fdf2f8", "ink": "#500724"},
    {"accent": "#d97706", "soft": "#fffbeb", "ink": "#451a03"},
]

STACK_LABELS = {
    "html_tailwind": "HTML + Tailwind",
    "html_css": "HTML + CSS",
    "react_tailwind": "React + Tailwind",
    "bootstrap": "Bootstrap",
    "vue_tailwind": "Vue + Tailwind",
    "ionic_tailwind": "Ionic + Tailwind",
}

MODE_TITLES = {
    "image": "根据截图生成的页面",
    "video": "根据视频生成的页面",
    "text": "新页面",
}

BANNER_MARK = "<!-- orvane-update -->"


def _prompt_text(request: dict) -> str:
    prompt = request.get("prompt")
    if isinstance(prompt, dict):
        text = prompt.get("text")
        if isinstance(text, str):
            return text.strip()
    return ""


def title_for(request: dict) -> str:
    text = _prompt_text(request)
    if text:
        first = text.splitlines()[0].strip()
        return first if len(first) <= 60 else first[:57].rstrip() + "…"
    mode = request.get("inputMode")
    return MODE_TITLES.get(mode if isinstance(mode, str) else "", MODE_TITLES["text"])


def create_page(request: dict, variant: int) -> str:
    """A complete landing page for option `variant` of a create request."""
    palette = PALETTES[variant % len(PALETTES)]
    title = html.escape(title_for(request))
    rest = "\n".join(_prompt_text(request).splitlines()[1:]).strip()
    description = html.escape(rest or "这是由本地生成服务根据你的输入生成的示例页面。")
    stack = request.get("generatedCodeConfig")
    stack_label = html.escape(STACK_LABELS.get(stack, stack) if isinstance(stack, str) and stack else "HTML + CSS")
    features = [
        ("清晰的结构", "页头、主视觉、功能区与页脚，层次分明。"),
        ("离线可用", "样式全部内联，无需联网即可正常显示。"),
        ("方案 %d" % (variant + 1), "每个方案使用不同的主色调，便于比较。"),
    ]
    cards = "\n".join(
        f'        <article class="card"><h3>{html.escape(h)}</h3><p>{html.escape(p)}</p></article>'
        for h, p in features
    )
    return f"""<!DOCTYPE html>
<html lang="zh-CN">
<head>
  <meta charset="utf-8">
  <meta name="viewport" content="width=device-width, initial-scale=1">
  <meta name="generator" content="orvane-stand-in; stack={stack_label}; option={variant + 1}">
  <title>{title}</title>
  <style>
    * {{ box-sizing: border-box; }}
    body {{ margin: 0; font-family: system-ui, -apple-system, "Segoe UI", "Noto Sans CJK SC", sans-serif;
           color: {palette["ink"]}; background: #ffffff; line-height: 1.6; }}
    header {{ display: flex; align-items: center; justify-content: space-between;
             padding: 20px 48px; border-bottom: 1px solid #e5e7eb; }}
    .brand {{ font-weight: 700; font-size: 20px; color: {palette["accent"]}; }}
    nav a {{ margin-left: 24px; color: inherit; text-decoration: none; opacity: .75; }}
    .hero {{ padding: 88px 48px; background: linear-gradient(135deg, {palette["soft"]}, #ffffff); }}
    .hero h1 {{ margin: 0 0 16px; font-size: 44px; line-height: 1.2; max-width: 820px; }}
    .hero p {{ margin: 0 0 32px; font-size: 18px; max-width: 680px; opacity: .8; white-space: pre-line; }}
    .button {{ display: inline-block; padding: 12px 28px; border-radius: 999px; color: #fff;
              background: {palette["accent"]}; text-decoration: none; font-weight: 600; }}
    .features {{ display: grid; grid-template-columns: repeat(auto-fit, minmax(220px, 1fr)); gap: 24px;
                padding: 64px 48px; }}
    .card {{ padding: 24px; border-radius: 16px; border: 1px solid #e5e7eb; background: #fff;
            box-shadow: 0 8px 24px rgba(15, 23, 42, .06); }}
    .card h3 {{ margin: 0 0 8px; color: {palette["accent"]}; }}
    .card p {{ margin: 0; opacity: .8; }}
    .update-banner {{ padding: 12px 48px; background: {palette["accent"]}; color: #fff; font-weight: 600; }}
    footer {{ padding: 32px 48px; text-align: center; font-size: 14px; opacity: .6;
             border-top: 1px solid #e5e7eb; }}
  </style>
</head>
<body>
  <header>
    <div class="brand">{title}</div>
    <nav><a href="#features">功能</a><a href="#about">关于</a><a href="#contact">联系</a></nav>
  </header>
  <main>
    <section class="hero">
      <h1>{title}</h1>
      <p>{description}</p>
      <a class="button" href="#features">开始使用</a>
    </section>
    <section class="features" id="features">
{cards}
    </section>
  </main>
  <footer id="contact">技术栈：{stack_label} · 方案 {variant + 1}</footer>
</body>
</html>
"""


def update_page(previous: str, instruction: str, variant: int, selected_html: str | None = None) -> str:
    """The previous code with the instruction shown as a banner at the top of the body, so
    every edit is visible in the preview; earlier banners stay, newest first."""
    palette = PALETTES[variant % len(PALETTES)]
    label = "已按要求修改（方案 %d）：" % (variant + 1)
    target = ""
    if selected_html:
        tag = re.match(r"\s*<\s*([a-zA-Z][\w-]*)", selected_html)
        target = "（针对所选 &lt;%s&gt; 元素）" % html.escape(tag.group(1).lower()) if tag else "（针对所选元素）"
    banner = (
        f'{BANNER_MARK}<div class="update-banner" role="status" '
        f'style="padding:12px 24px;background:{palette["accent"]};color:#fff;font-weight:600;'
        f'font-family:system-ui,sans-serif">{html.escape(label)}{html.escape(instruction)}{target}</div>\n'
    )
    if not previous.strip():
        previous = create_page({"prompt": {"text": instruction}, "inputMode": "text"}, variant)
    body = re.search(r"<body[^>]*>", previous, flags=re.IGNORECASE)
    if body:
        at = body.end()
        return previous[:at] + "\n" + banner + previous[at:]
    return banner + previous


def chunks(code: str, size: int) -> list[str]:
    size = max(1, size)
    return [code[i : i + size] for i in range(0, len(code), size)] or [""]
