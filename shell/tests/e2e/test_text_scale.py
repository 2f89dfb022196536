"""The home's carousel in the real program under a desktop's larger text (GDK_DPI_SCALE 1.5, which
WebKitGTK lays out as a window of two thirds the size) and in the smallest window: its button keeps
its label on one line, its title keeps its two lines, and nothing of it is cut or runs off sideways."""
import pytest

from conftest import after_frames, wait_until
from test_home_carousel import CAROUSEL, SLIDE, press

# Lines a text stands on, read from its boxes; the carousel's cut and sideways texts.
READ = f"""
const carousel = document.querySelector('{CAROUSEL}');
const lines = (el) => {{
  const boxes = [];
  const walker = document.createTreeWalker(el, NodeFilter.SHOW_TEXT);
  for (let t = walker.nextNode(); t; t = walker.nextNode()) {{
    const range = document.createRange();
    range.selectNodeContents(t);
    boxes.push(...[...range.getClientRects()].filter((b) => b.width > 0.5));
  }}
  const tops = [];
  for (const b of boxes.sort((x, y) => x.top - y.top))
    if (!tops.some((top) => Math.abs(top - b.top) < b.height / 2)) tops.push(b.top);
  return tops.length;
}};
const button = carousel.querySelector('button');
const cut = [...carousel.querySelectorAll('*')]
  .filter((el) => {{
    const style = getComputedStyle(el);
    return (style.textOverflow === 'ellipsis' && el.scrollWidth > el.clientWidth + 1) ||
      (style.webkitLineClamp !== 'none' && el.scrollHeight > el.clientHeight + 1);
  }})
  .map((el) => el.textContent.trim().slice(0, 30));
const page = document.scrollingElement;
return {{width: innerWidth, label: button.textContent.trim(), button: lines(button),
         title: lines(carousel.querySelector('h2')), cut,
         sideways: page.scrollWidth > innerWidth + 1 || carousel.scrollWidth > carousel.clientWidth + 1}};
"""


def read_slides(session):
    readings = []
    for n, name in enumerate(session.execute(f"return [...document.querySelectorAll('{CAROUSEL} [role=button]')]"
                                             ".map(t => t.getAttribute('aria-label'))"), start=1):
        press(session, name)
        wait_until(lambda: session.execute(SLIDE) == str(n), 10, f"slide {n}")
        after_frames(session)
        readings.append(session.execute(READ))
    return readings


@pytest.mark.parametrize("scale, size, width", [("1.5", None, 960), (None, (1024, 700), 1024)],
                         ids=["text scale 1.5", "1024 x 700"])
def test_the_homes_carousel_keeps_its_button_and_titles_whole(shells, env, scale, size, width):
    shell = shells(environment=dict(env, GDK_DPI_SCALE=scale) if scale else env)
    session = shell.connect()
    if size:
        shell.x11("resize", shell.window_id(), *map(str, size))
    wait_until(lambda: session.execute("return innerWidth") == width, 10, f"the page laid out {width} px wide")
    wait_until(lambda: session.execute(SLIDE) is not None, 30, "the carousel")
    session.execute_async("document.fonts.ready.then(() => arguments[0]())")
    for reading in read_slides(session):
        assert (reading["button"], reading["title"], reading["cut"], reading["sideways"]) == (1, 2, [], False), reading
