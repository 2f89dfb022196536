"""Driving the platform pages of the real program (home, header strip, account centre, help, console)
and the stand-in platform service's test control."""
import base64
import json
import urllib.request

from conftest import open_route, wait_until
from generator_page import ELEMENT

PLATFORM_PORT = 7002
PLATFORM = f"http://127.0.0.1:{PLATFORM_PORT}"
OPERATOR = "13800000000"
TINY_PNG = base64.b64decode("iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==")

# React reads an input's value through the native setter; plain assignment is not seen.
DOM = """
window.__e2e = {
  root(within) { return within ? document.querySelector(within) : document.body; },
  button(text, within) {
    const root = this.root(within);
    if (!root) return null;
    return [...root.querySelectorAll('button, [role=menuitem], [role=tab], [role=option]')]
      .find(b => b.textContent.trim() === text || b.getAttribute('aria-label') === text) || null;
  },
  labelled(label, within) {
    const root = this.root(within);
    const found = root && [...root.querySelectorAll('label')].find(l => l.textContent.trim().startsWith(label));
    return found ? found.control : null;
  },
  fill(field, value) {
    const input = typeof field === 'string' ? document.querySelector(field) : field;
    if (!input) return false;
    const proto = input instanceof HTMLTextAreaElement ? HTMLTextAreaElement : HTMLInputElement;
    Object.getOwnPropertyDescriptor(proto.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', {bubbles: true}));
    return true;
  },
  text(within) { const root = this.root(within); return root ? (root.innerText ?? root.textContent) : null; },
};
"""


def control(method, path, body=None, token=None):
    """A call to the service: its test control, or its API with a bearer `token`."""
    data = None if body is None else json.dumps(body).encode()
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = f"Bearer {token}"
    request = urllib.request.Request(PLATFORM + path, data=data, method=method, headers=headers)
    with urllib.request.urlopen(request, timeout=10) as answer:
        text = answer.read()
    return json.loads(text) if text else None


def orders(phone):
    return control("GET", f"/__test__/orders?phone={phone}")["items"]


def requests(path=None, method=None):
    query = "&".join(f"{k}={v}" for k, v in (("path", path), ("method", method)) if v)
    return control("GET", "/__test__/log" + (f"?{query}" if query else ""))["items"]


def publish(config):
    """Publishes a configuration as the console does: PUT with an operator's bearer token."""
    token = control("POST", "/__test__/seed", {"phone": OPERATOR})["token"]
    control("PUT", "/api/platform/config", {"config": config}, token)


def upload_picture(png):
    """Uploads a PNG as the console does (multipart, an operator's token); returns its address."""
    token = control("POST", "/__test__/seed", {"phone": OPERATOR})["token"]
    boundary = "e2e-boundary"
    body = (f"--{boundary}\r\nContent-Disposition: form-data; name=\"file\"; filename=\"logo.png\"\r\n"
            "Content-Type: image/png\r\n\r\n").encode() + png + f"\r\n--{boundary}--\r\n".encode()
    request = urllib.request.Request(PLATFORM + "/api/platform/upload", data=body, method="POST", headers={
        "Content-Type": f"multipart/form-data; boundary={boundary}", "Authorization": f"Bearer {token}"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        return json.loads(answer.read())["url"]


def script(session, body, *args):
    return session.execute(DOM + body, *args)


def text(session, within=None):
    return script(session, "return __e2e.text(arguments[0])", within)


def shows(session, wanted, within=None, timeout=15):
    seen = [""]

    def found():
        seen[0] = text(session, within) or ""
        return wanted in seen[0]
    try:
        wait_until(found, timeout, f'"{wanted}"')
    except AssertionError as e:
        raise AssertionError(f"{e} in {within or 'the page'}, which shows {seen[0]!r}") from None


def click(session, name, within=None):
    wait_until(lambda: script(session, "return !!__e2e.button(arguments[0], arguments[1])", name, within), 15,
               f'the control "{name}"')
    script(session, "__e2e.button(arguments[0], arguments[1]).click()", name, within)


def fill(session, css, value):
    wait_until(lambda: script(session, "return __e2e.fill(arguments[0], arguments[1])", css, value), 10,
               f"the field {css}")


def fill_labelled(session, label, value, within=None):
    wait_until(lambda: script(session, "return __e2e.fill(__e2e.labelled(arguments[0], arguments[2]), arguments[1])",
                              label, value, within), 10, f"the field {label}")


def go(session, path, landed):
    """Moves inside the loaded interface by its router until the page shows `landed`."""
    open_route(session, path)
    shows(session, landed)


def reload(session):
    """Reloads the page and waits for the new document's interface (not the old one's)."""
    session.execute("window.__e2eBeforeReload = true; location.reload()")

    def mounted():
        try:
            return session.execute("return !window.__e2eBeforeReload && document.readyState === 'complete'"
                                   " && document.getElementById('root')?.childElementCount > 0")
        except Exception:  # noqa: BLE001 - the old document may be going away
            return False
    wait_until(mounted, 60, "the reloaded interface")


def path(session):
    return session.execute("return location.pathname + location.search")


def log_in(session, phone, where="header"):
    """The SMS login of the strip in `where`, with the development code the service shows."""
    click(session, "登录", where)
    fill(session, '[role=dialog] input[placeholder="请输入手机号"]', phone)
    click(session, "发送验证码", "[role=dialog]")
    shows(session, "开发模式验证码：", "[role=dialog]")
    code = script(session, """
        return /开发模式验证码：(\\d+)/.exec(document.querySelector('[role=dialog]').textContent)[1];""")
    fill(session, '[role=dialog] input[placeholder="请输入验证码"]', code)
    click(session, "登录 / 注册", "[role=dialog]")
    wait_until(lambda: script(session, "return !document.querySelector('[role=dialog]')"), 15,
               "the login dialog to close")


# The operations console's property panel and its save notice.
PANEL = "[aria-label=属性面板]"
STATUS = "return document.querySelector('[role=status]')?.textContent.trim()"


def element(session, css):
    return session._call("POST", "/element", {"using": "css selector", "value": css})[ELEMENT]
