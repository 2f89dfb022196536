"""The home's carousel in the real program: it advances by itself, a tile shows its slide, a sister
product's outside address opens no window, and the first slide's button opens the generator."""
from conftest import wait_until
from generator_page import outside_mark

CAROUSEL = "section[aria-label=产品轮播]"
SLIDE = f"return document.querySelector('{CAROUSEL} [data-slide]')?.getAttribute('data-slide')"
PRESSED = f"return [...document.querySelectorAll('{CAROUSEL} [role=button]')].map(t => t.getAttribute('aria-pressed'))"


def press(session, name):
    """A click by script: a pointer resting over the carousel would hold it still."""
    session.execute(f"[...document.querySelectorAll('{CAROUSEL} [role=button], {CAROUSEL} button')]"
                    ".find(b => b.getAttribute('aria-label') === arguments[0] || b.textContent.trim() === arguments[0])"
                    ".click()", name)


def test_the_carousel_advances_shows_a_chosen_slide_and_opens_only_the_programs_own_pages(shells, opened):
    session = shells().connect()
    wait_until(lambda: session.execute(SLIDE) == "1", 30, "the first slide")
    assert session.execute(PRESSED) == ["true", "false", "false"]
    wait_until(lambda: session.execute(SLIDE) == "2", 10, "the carousel to advance")

    tiles = session.execute(f"return [...document.querySelectorAll('{CAROUSEL} [role=button]')]"
                            ".map(t => t.getAttribute('aria-label'))")
    press(session, tiles[2])
    wait_until(lambda: session.execute(PRESSED) == ["false", "false", "true"], 10, "the third slide")
    assert session.execute(SLIDE) == "3"
    session.execute("window.__opened = []; const open = window.open.bind(window);"
                    " window.open = (...a) => { const w = open(...a); window.__opened.push([a[0], w === null]); return w; }")
    press(session, "了解详情")
    [(address, refused)] = session.execute("return window.__opened")
    assert address.startswith("https://") and refused
    # Asked for without the user's click: it reaches neither a window nor the desktop's browser.
    outside_mark(session, opened)
    assert opened() == ["https://mark.example.com/after"]
    assert len(session._call("GET", "/window/handles")) == 1
    assert session.url() == "orvane://localhost/"

    press(session, tiles[0])
    wait_until(lambda: session.execute(SLIDE) == "1", 10, "the first slide again")
    press(session, "立即使用")
    wait_until(lambda: session.execute("return !!document.querySelector('[data-testid=generator-page]')"), 20,
               "the generator page")
    assert session.url() == "orvane://localhost/tools/pictoloom"
