"""The chosen theme as the user sees it in the real program: the generator and then the settings page
are light or dark against the opposite desktop preference, and every text stands out from what is
behind it (read from a screenshot of the window, not from computed styles)."""
import os
import signal

import pytest

from conftest import wait_until
from generator_page import accept_terms, open_generator
from platform_page import go

# Every visible run of text, with its boxes on the screen; disabled controls are exempt.
TEXT_BOXES = """
const found = [];
const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
for (let node = walker.nextNode(); node; node = walker.nextNode()) {
  const text = node.textContent?.trim() ?? '';
  const parent = node.parentElement;
  if (!text || !parent || !parent.checkVisibility({opacityProperty: true, visibilityProperty: true})) continue;
  if (parent.closest(":disabled, [aria-disabled='true']")) continue;
  const range = document.createRange();
  range.selectNodeContents(node);
  for (const r of range.getClientRects()) {
    const x = Math.max(0, Math.floor(r.left)), y = Math.max(0, Math.floor(r.top));
    const w = Math.min(innerWidth, Math.ceil(r.right)) - x, h = Math.min(innerHeight, Math.ceil(r.bottom)) - y;
    if (w >= 4 && h >= 6) found.push({text: text.slice(0, 40), x, y, w, h});
  }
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


def read_screen(session, minimum=3):
    session.execute_async("document.fonts.ready.then(() => requestAnimationFrame(() =>"
                          " requestAnimationFrame(arguments[0])))")
    boxes = session.execute(TEXT_BOXES)
    assert len(boxes) > 5, boxes  # a blank screen would read as readable
    png = session._call("GET", "/screenshot")
    reading = session.execute_async(READ, png, boxes, minimum)
    assert "error" not in reading, reading
    return reading


@pytest.mark.parametrize("theme", ["light", "dark"])
def test_the_chosen_theme_shows_on_the_generator_and_settings_and_every_text_is_readable(running_backend, shells,
                                                                                        theme):
    # The backend listens before the program starts: one that a busy machine starts late would
    # leave a failure toast, caught mid-animation, on the screen being read.
    shell = shells()
    session = shell.connect()
    wait_until(lambda: session.execute("return document.getElementById('root')?.childElementCount > 0"), 60,
               "the interface to mount")
    session.execute("localStorage.setItem('app-theme', JSON.stringify(arguments[0]))", theme)
    if theme == "light":
        # The opposite preference, so a page that follows the desktop instead of the choice shows.
        os.kill(shell.proc.pid, signal.SIGUSR1)
        wait_until(lambda: session.execute("return matchMedia('(prefers-color-scheme: dark)').matches"), 10,
                   "the desktop to prefer dark")
    open_generator(session)
    accept_terms(session)

    for where in ("generator", "settings"):
        if where == "settings":
            # The settings page applies no theme of its own: it shows the one the generator left.
            go(session, "/settings", "应用主题")
        reading = read_screen(session)
        assert (reading["background"] < 0.1) == (theme == "dark"), f"{where} background {reading['background']}"
        assert reading["faint"] == [], where
