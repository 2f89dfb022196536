"""The account centre in the real program: a login through the page against the stand-in platform
service, and the data export landing in the download folder without overwriting an earlier one."""
import json
import subprocess

import pytest

from conftest import HERE, PYTHON, open_route, port_open, wait_until

PLATFORM_PORT = 7002
PLATFORM_SERVER = HERE.parents[2] / "services" / "platform" / "server.py"
PHONE = "13600001234"

# React reads an input's value through the native setter; plain assignment is not seen.
DOM = """
window.__e2e = {
  button(text, within) {
    const root = within ? document.querySelector(within) : document;
    if (!root) return null;
    return [...root.querySelectorAll('button')].find(b => b.textContent.trim() === text) || null;
  },
  fill(placeholder, value) {
    const input = document.querySelector(`input[placeholder="${placeholder}"]`);
    if (!input) return false;
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, value);
    input.dispatchEvent(new Event('input', {bubbles: true}));
    return true;
  },
};
"""


@pytest.fixture
def platform_service(tmp_path, env):
    assert not port_open(PLATFORM_PORT), "port 7002 is taken: run the tests inside scripts/netns.sh"
    proc = subprocess.Popen([PYTHON, str(PLATFORM_SERVER), "--dev", "--db", str(tmp_path / "platform.db"),
                             "--port", str(PLATFORM_PORT)], env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: port_open(PLATFORM_PORT), 15, "the stand-in platform service")
    yield proc
    proc.terminate()
    proc.wait(10)


def script(session, body, *args):
    return session.execute(DOM + body, *args)


def click(session, text, within=None):
    wait_until(lambda: script(session, "return !!__e2e.button(arguments[0], arguments[1])", text, within), 15,
               f'the button "{text}"')
    script(session, "__e2e.button(arguments[0], arguments[1]).click()", text, within)


def log_in(session):
    click(session, "登录", "header")
    wait_until(lambda: script(session, "return __e2e.fill('请输入手机号', arguments[0])", PHONE), 10,
               "the login dialog")
    click(session, "发送验证码", "[role=dialog]")
    code = wait_until(lambda: script(session, """
        const m = /开发模式验证码：(\\d+)/.exec(document.querySelector('[role=dialog]').textContent);
        return m && m[1];"""), 15, "the development code")
    script(session, "__e2e.fill('请输入验证码', arguments[0])", code)
    click(session, "登录 / 注册", "[role=dialog]")
    wait_until(lambda: script(session, "return !document.querySelector('[role=dialog]')"), 15,
               "the login dialog to close")


def test_data_export_lands_in_the_download_folder_without_overwriting(shells, platform_service, downloads):
    downloads.mkdir()
    shell = shells()
    session = shell.connect()
    open_route(session, "/profile")
    # Until the account centre is up, the header's "登录" may still be the home's.
    wait_until(lambda: script(session, "return document.body.textContent.includes('尚未登录')"), 15,
               "the account centre")
    log_in(session)
    wait_until(lambda: script(session, "return document.body.textContent.includes('136****1234')"), 15,
               "the account card")

    for count in (1, 2):
        script(session, """
            [...document.querySelectorAll('button')].find(b => b.textContent.startsWith('数据导出')).click()""")
        wait_until(lambda: len([p for p in downloads.iterdir() if p.suffix == ".json"]) == count, 20,
                   f"export {count} in the download folder")

    files = sorted(p for p in downloads.iterdir() if p.suffix == ".json")
    assert len(files) == 2, files
    for path in files:
        assert path.name.startswith("orvane-user-"), path.name
        data = json.loads(path.read_text("utf-8"))
        assert {"account", "transactions", "orders"} <= set(data), sorted(data)
    assert shell.proc.poll() is None
