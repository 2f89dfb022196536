"""The chosen theme as the user sees it in the real program: the generator and then the settings page
are light or dark against the opposite desktop preference, the home's light login dialog after a
dark generator keeps light fields, and every text stands out from what is behind it (read from a
screenshot of the window, not from computed styles)."""
import base64
import os
import signal

import pytest

from conftest import wait_until
from generator_page import accept_terms, open_generator, real_click, type_into
from platform_page import click, go

# Every visible run of text, with its boxes on the screen; disabled controls are exempt.
TEXT_BOXES = """
const found = [];
const root = arguments[0] ? document.querySelector(arguments[0]) : document.body;
const walker = document.createTreeWalker(root, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const text = node.textContent?.trim() ?? '';
  const parent = node.parentElement;
  if (!text || !parent || !parent.checkVisibility({opacityProperty: true, visibilityProperty: true})) continue;
  if (parent.closest(":disabled, [aria-disabled='true']")) continue;
  // Text for screen readers only, clipped to a pixel, is not on the screen.
  const shown = parent.getBoundingClientRect();
  if (shown.width <= 1 || shown.height <= 1) continue;
  const range = document.createRange();
  range.selectNodeContents(node);
  for (const r of range.getClientRects()) {
    const x = Math.max(0, Math.floor(r.left)), y = Math.max(0, Math.floor(r.top));
    const w = Math.min(innerWidth, Math.ceil(r.right)) - x, h = Math.min(innerHeight, Math.ceil(r.bottom)) - y;
    if (w >= 4 && h >= 6) found.push({text: text.slice(0, 40), x, y, w, h});
  }
}
// What is typed into a field is no text node: its content box holds it.
for (const field of root.querySelectorAll('input, textarea')) {
  if (!field.value || field.disabled || !field.checkVisibility({visibilityProperty: true})) continue;
  if (/^(checkbox|radio|range|color|file|hidden)$/.test(field.type)) continue;
  const s = getComputedStyle(field), r = field.getBoundingClientRect(), px = v => parseFloat(v) || 0;
  const x = Math.ceil(r.left + px(s.borderLeftWidth) + px(s.paddingLeft));
  const y = Math.ceil(r.top + px(s.borderTopWidth) + px(s.paddingTop));
  const w = Math.floor(r.right - px(s.borderRightWidth) - px(s.paddingRight)) - x;
  const h = Math.floor(r.bottom - px(s.borderBottomWidth) - px(s.paddingBottom)) - y;
  if (w >= 4 && h >= 6) found.push({text: 'typed ' + field.value.slice(0, 34), x, y, w, h});
}
return found;
"""

# Behind a text is its box's commonest colour; the ink is the pixel farthest from it in luminance.
READ = """
const [png, boxes, minimum, done] = arguments;
(async () => {
  const bytes = Uint8Array.from(atob(png), c => c.charCodeAt(0));
  const bitmap = await createImageBitmap(new Blob([bytes], {type: 'image/png'}));
  const canvas = new OffscreenCanvas(bitmap.width, bitmap.height);
  const context = canvas.getContext('2d', {willReadFrequently: true});
  context.drawImage(bitmap, 0, 0);
  const channel = v => { const c = v / 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  const luminance = (d, i) => 0.2126 * channel(d[i]) + 0.7152 * channel(d[i + 1]) + 0.0722 * channel(d[i + 2]);
  const commonest = d => {
    const counts = new Map();
    for (let i = 0; i < d.length; i += 4) {
      const key = ((d[i] >> 3) << 10) | ((d[i + 1] >> 3) << 5) | (d[i + 2] >> 3);
      const entry = counts.get(key) ?? [0, i];
      entry[0] += 1;
      counts.set(key, entry);
    }
    let best = [0, 0];
    for (const entry of counts.values()) if (entry[0] > best[0]) best = entry;
    return luminance(d, best[1]);
  };
  const faint = [];
  for (const box of boxes) {
    const d = context.getImageData(box.x, box.y, box.w, box.h).data;
    const back = commonest(d);
    let ink = back;
    for (let i = 0; i < d.length; i += 4) {
      const l = luminance(d, i);
      if (Math.abs(l - back) > Math.abs(ink - back)) ink = l;
    }
    const ratio = (Math.max(ink, back) + 0.05) / (Math.min(ink, back) + 0.05);
    if (ratio < minimum) faint.push(`"${box.text}" (${ratio.toFixed(2)}:1)`);
  }
  const whole = context.getImageData(0, 0, bitmap.width, bitmap.height).data;
  return {background: commonest(whole), faint};
})().then(done, e => done({error: String(e)}));
"""


# The typed text's colour against its field's background laid over its ancestors' (computed colours).
FIELD = """
const rgba = t => { const m = /^rgba?\\(([^)]*)\\)$/.exec(t.trim());
  const [r, g, b, a = 1] = m[1].split(/[\\s,/]+/).filter(Boolean).map(Number); return [r, g, b, a]; };
const over = (top, under) => [0, 1, 2].map(i => top[i] * top[3] + under[i] * (1 - top[3])).concat(1);
const layers = [];
for (let e = arguments[0]; e; e = e.parentElement) {
  const c = rgba(getComputedStyle(e).backgroundColor); layers.push(c); if (c[3] === 1) break;
}
const back = layers.reduceRight((under, top) => over(top, under), [255, 255, 255, 1]);
const style = getComputedStyle(arguments[0]);
const ink = over(rgba(style.webkitTextFillColor || style.color), back);
const channel = v => { const c = v / 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
const lum = c => 0.2126 * channel(c[0]) + 0.7152 * channel(c[1]) + 0.0722 * channel(c[2]);
const [l1, l2] = [lum(ink), lum(back)];
return {ratio: (Math.max(l1, l2) + 0.05) / (Math.min(l1, l2) + 0.05), background: lum(back),
        scheme: style.colorScheme};
"""


def read_screen(session, minimum=3, keep=None, within=None):
    session.execute_async("document.fonts.ready.then(() => requestAnimationFrame(() =>"
                          " requestAnimationFrame(arguments[0])))")
    boxes = session.execute(TEXT_BOXES, within)
    assert len(boxes) > 5, boxes  # a blank screen would read as readable
    png = session._call("GET", "/screenshot")
    if keep:
        keep.write_bytes(base64.b64decode(png))
    reading = session.execute_async(READ, png, boxes, minimum)
    assert "error" not in reading, reading
    return reading


def generator_in_theme(shells, theme, desktop_dark):
    """Starts the program with the app theme stored, the desktop preferring dark if asked, and
    opens the generator with the terms accepted."""
    shell = shells()
    session = shell.connect()
    wait_until(lambda: session.execute("return document.getElementById('root')?.childElementCount > 0"), 60,
               "the interface to mount")
    session.execute("localStorage.setItem('app-theme', JSON.stringify(arguments[0]))", theme)
    if desktop_dark:
        os.kill(shell.proc.pid, signal.SIGUSR1)
        wait_until(lambda: session.execute("return matchMedia('(prefers-color-scheme: dark)').matches"), 10,
                   "the desktop to prefer dark")
    open_generator(session)
    accept_terms(session)
    return session


@pytest.mark.parametrize("theme", ["light", "dark"])
def test_the_chosen_theme_shows_on_the_generator_and_settings_and_every_text_is_readable(running_backend, shells,
                                                                                        theme):
    # The backend listens before the program starts: one that a busy machine starts late would
    # leave a failure toast, caught mid-animation, on the screen being read.
    # With "light", the opposite preference, so a page that follows the desktop instead of the
    # choice shows.
    session = generator_in_theme(shells, theme, desktop_dark=theme == "light")

    for where in ("generator", "settings"):
        if where == "settings":
            # The settings page applies no theme of its own: it shows the one the generator left.
            go(session, "/settings", "应用主题")
        reading = read_screen(session)
        assert (reading["background"] < 0.1) == (theme == "dark"), f"{where} background {reading['background']}"
        assert reading["faint"] == [], where


@pytest.mark.parametrize("theme", ["dark", "system"])
def test_the_homes_login_dialog_after_a_dark_generator_is_light_and_shows_what_is_typed(running_backend, shells,
                                                                                       tmp_path, theme):
    session = generator_in_theme(shells, theme, desktop_dark=theme == "system")
    wait_until(lambda: session.execute("return document.documentElement.classList.contains('dark')"), 10,
               "the dark generator")

    # Out by the logo, as a user leaves; the class the generator set stays on.
    real_click(session, "button[title='返回 Orvane AI 平台']")
    wait_until(lambda: session.execute("return !!document.querySelector('[data-testid=platform-home]')"), 30,
               "the platform home")
    click(session, "登录", "header")
    typed = {"请输入手机号": "13800001234", "请输入验证码": "246810"}
    for placeholder, keys in typed.items():
        type_into(session, f'[role=dialog] input[placeholder="{placeholder}"]', keys)
    assert session.execute("return document.documentElement.classList.contains('dark')")

    fields = {placeholder: session.execute(FIELD, session.execute("return document.querySelector(arguments[0])",
                                                                  f'[role=dialog] input[placeholder="{placeholder}"]'))
              for placeholder in typed}
    # Kept before anything is judged, so a failure leaves the screen to look at.
    shot = tmp_path / f"home-login-after-{theme}-generator.png"
    reading = read_screen(session, keep=shot, within="[role=dialog]")
    print(f"screenshot: {shot}; fields: {fields}")
    for placeholder, field in fields.items():
        assert field["ratio"] >= 4.5 and field["background"] > 0.5, (placeholder, field)
        assert field["scheme"] != "dark", (placeholder, field)
    assert reading["faint"] == [], reading["faint"]
