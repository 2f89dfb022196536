"""Select mode in the real program's preview, driven by real pointer and key events: the hover
outline has the element's geometry, a click picks without reaching the page's own handlers or links
and names the element in the composer, and Escape in the frame leaves select mode."""
from conftest import wait_until
from generator_page import ELEMENT, accept_terms, click, find, generate_page, open_generator, page_text

PAGE = """<!doctype html><html><head><style>body { margin: 0; height: 3000px; }</style>
<script>
  window.seen = [];
  addEventListener("click", () => seen.push("window click"), true);
  addEventListener("mousedown", () => seen.push("window mousedown"), true);
</script></head><body>
<div id="near" style="position:absolute;top:10px;left:20px;width:80px;height:16px">near</div>
<a id="link" href="https://example.invalid/away" onclick="seen.push('link handler')"
   style="position:absolute;top:100px;left:20px">away</a>
</body></html>"""
OVERLAY = """const box = document.getElementById(arguments[0]);
    if (!box) return null;
    const {display, top, left, width, height} = box.style;
    return {display, top, left, width, height, label: box.firstElementChild.textContent};"""


def into_frame(session):
    found = find(session, "#preview-desktop")
    session._call("POST", "/frame", {"id": {ELEMENT: found[ELEMENT]}})


def pointer(session, css, *actions):
    found = find(session, css)
    session._call("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {
        "pointerType": "mouse"}, "actions": [{"type": "pointerMove", "origin": found, "x": 0, "y": 0}, *[
            {"type": kind, "button": 0} for kind in actions]]}]})
    session._call("DELETE", "/actions")


def test_select_mode_outlines_and_picks_with_real_pointer_events_and_escape_leaves_it(shells, stand_in):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    generate_page(session, PAGE)
    click(session, "100%")
    click(session, "Select & edit")

    into_frame(session)
    try:
        wait_until(lambda: session.execute("return !!document.getElementById('__plm-select-cursor')"), 10,
                   "select mode in the preview")
        start = session.execute("return location.href")
        pointer(session, "#near")
        hover = wait_until(lambda: session.execute(OVERLAY, "__plm-hover-overlay"), 10, "the hover outline")
        assert hover == {"display": "block", "top": "10px", "left": "20px", "width": "80px", "height": "16px",
                         "label": "<div>"}
        pointer(session, "#link", "pointerDown", "pointerUp")
        wait_until(lambda: (session.execute(OVERLAY, "__plm-selection-overlay") or {}).get("display") == "block",
                   10, "the selection outline")
        assert session.execute("return [window.seen, location.href]") == [[], start]
    finally:
        session._call("POST", "/frame/parent", {})
    wait_until(lambda: "已选择：<a>" in page_text(session), 10, "the pick in the composer")

    into_frame(session)
    try:
        session.execute("document.getElementById('link').focus()")
        session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
            {"type": "keyDown", "value": "\ue00c"}, {"type": "keyUp", "value": "\ue00c"}]}]})
        session._call("DELETE", "/actions")
        wait_until(lambda: not session.execute("return !!document.getElementById('__plm-select-cursor')"), 10,
                   "select mode to end")
        pointer(session, "#near", "pointerDown", "pointerUp")
        wait_until(lambda: session.execute("return window.seen") == ["window mousedown", "window click"], 10,
                   "the page's own handlers")
    finally:
        session._call("POST", "/frame/parent", {})
    wait_until(lambda: "Select & edit" in page_text(session), 10, "the select toggle off")
