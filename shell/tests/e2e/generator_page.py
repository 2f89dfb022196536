"""Driving the generator page of the real program: its controls by their names, the stand-in
backend's scenario queue and log, and the preview frame."""
import json
import urllib.request

from conftest import BACKEND_PORT, open_route, wait_until
from webdriver import WebDriverError

BACKEND = f"http://127.0.0.1:{BACKEND_PORT}"
ELEMENT = "element-6066-11e4-a52e-4f735466cecf"

FIND_BUTTON = """
    const name = arguments[0];
    return [...document.querySelectorAll('button')].find(b =>
        b.getAttribute('aria-label') === name || b.textContent.trim() === name) || null;
"""


def queue(steps):
    queue_scenario({"steps": steps})


def one_option(code):
    """A create that answers with `code` as the first option and ends both options."""
    return [{"op": "send", "message": {"type": "setCode", "value": code, "variantIndex": 0}},
            {"op": "send", "message": {"type": "variantComplete", "variantIndex": 0}},
            {"op": "send", "message": {"type": "variantComplete", "variantIndex": 1}},
            {"op": "close", "code": 1000}]


def queue_preset(name):
    queue_scenario({"preset": name})


def queue_scenario(scenario):
    body = json.dumps(scenario).encode()
    request = urllib.request.Request(BACKEND + "/__test__/scenario", data=body, method="POST",
                                     headers={"Content-Type": "application/json"})
    urllib.request.urlopen(request, timeout=10).read()


def backend_log():
    with urllib.request.urlopen(BACKEND + "/__test__/log", timeout=10) as answer:
        return json.loads(answer.read())


def sockets():
    return backend_log()["sockets"]


def open_generator(session):
    open_route(session, "/tools/pictoloom")
    wait_until(lambda: session.execute("return !!document.querySelector('[data-testid=generator-page]')"), 30,
               "the generator page")


def consent_shown(session):
    return session.execute("return !!document.querySelector('[role=alertdialog]')")


def accept_terms(session):
    wait_until(lambda: consent_shown(session), 10, "the terms dialog")
    click(session, "同意并继续")
    wait_until(lambda: not consent_shown(session), 10, "the terms dialog to go")


def click(session, name, timeout=10):
    """Clicks the button once it is there: a panel the interface loads when first shown arrives a
    moment after the state that shows it."""
    wait_until(lambda: session.execute("const b = (function(){" + FIND_BUTTON + "}).apply(null, arguments);"
                                       " if (!b) return false; b.click(); return true;", name),
               timeout, f"a button {name!r}")


def find(session, css, using="css selector", timeout=10):
    """The element once it is there (a panel loaded when first shown arrives after its state)."""
    def look():
        try:
            return session._call("POST", "/element", {"using": using, "value": css})
        except WebDriverError as e:
            if e.error == "no such element":
                return None
            raise
    return wait_until(look, timeout, f"an element {css!r}")


def real_click(session, css, using="css selector"):
    """A click through the driver's input events (some widgets act on pointer-down, not on click())."""
    found = find(session, css, using)
    session._call("POST", f"/element/{found[ELEMENT]}/click", {})


OUTSIDE_MARK = """
    const link = document.createElement('a');
    link.id = 'e2e-outside-mark'; link.href = arguments[0]; link.target = '_blank'; link.rel = 'noopener';
    link.textContent = 'mark';
    link.style.cssText = 'position:fixed;right:0;bottom:0;z-index:2147483647;background:#fff;padding:8px';
    document.body.appendChild(link);
"""


def outside_mark(session, opened, address="https://mark.example.com/after"):
    """A real click on a link of the top document aimed at a new window, which the shell hands to
    the desktop's handler, and the wait until the handler has it: the shell takes the page's
    requests in order, so whatever it was asked to open before was decided before this one."""
    before = len(opened())
    session.execute(OUTSIDE_MARK, address)
    try:
        real_click(session, "#e2e-outside-mark")
    finally:
        session.execute("document.getElementById('e2e-outside-mark')?.remove()")
    wait_until(lambda: address in opened()[before:], 15, f"{address} at the desktop's handler")


def type_into(session, css, keys):
    """Keys typed into the element as a user types them (real key events; WebDriver's key codes,
    such as "\ue007" for Enter, included)."""
    found = find(session, css)
    session._call("POST", f"/element/{found[ELEMENT]}/value", {"text": keys})


def fill(session, css, text):
    session.execute("""
        const field = document.querySelector(arguments[0]);
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, arguments[1]);
        field.dispatchEvent(new Event('input', {bubbles: true}));
    """, css, text)


def phase(session):
    return session.execute("return document.querySelector('[data-testid=generator-page]')"
                           "?.getAttribute('data-app-state')")


def wait_phase(session, wanted, timeout=20):
    wait_until(lambda: phase(session) == wanted, timeout, f"the phase {wanted}")


def generate_from_text(session, text):
    real_click(session, '[role=tab][aria-label="文字描述"]')
    wait_until(lambda: session.execute("return !!document.querySelector('textarea')"), 10, "the description tab")
    fill(session, "textarea", text)
    click(session, "生成")


def generate_page(session, code):
    """A create from a description whose first option is `code`, up to CODE_READY."""
    queue(one_option(code))
    generate_from_text(session, "A page")
    wait_phase(session, "CODE_READY")


def send_edit(session, text):
    fill(session, 'textarea[aria-label="修改说明"]', text)
    click(session, "Send")


def in_preview(session, script):
    found = find(session, "#preview-desktop")
    session._call("POST", "/frame", {"id": {ELEMENT: found[ELEMENT]}})
    try:
        return session.execute(script)
    finally:
        session._call("POST", "/frame/parent", {})


def page_text(session):
    return session.execute("return document.body.innerText")
