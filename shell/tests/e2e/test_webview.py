"""The webview's page-facing behaviour: the command bridge and its access check, what other
origins reach, new-window refusal, the page's own close, the colour scheme and the locale."""
import os
import signal
import subprocess

import pytest

import webdriver

from bridge_page import Probe, invoke
from conftest import BACKEND_PORT, BIN_DIR, STOPPED, WINDOW_TITLE, pid_alive, port_open, wait_until

@pytest.fixture
def probe_server():
    servers = []

    def make(page=""):
        servers.append(Probe(page))
        return servers[-1]
    yield make
    for server in servers:
        server.close()


def not_allowed(key):
    return {"error": f"Command {key} not allowed by ACL"}


def test_local_page_gets_identity_and_refusals_by_the_grants(shells):
    session = shells().connect()
    cases = [
        ("plugin:window|title", {"label": "main"}, {"ok": WINDOW_TITLE}),
        ("plugin:app|name", {}, {"ok": "Orvane AI 管理"}),
        ("plugin:app|version", {}, {"ok": "1.2.0"}),
        ("plugin:app|identifier", {}, {"ok": "com.velmor.orvane-ai"}),
        ("plugin:tray|new", {}, {"error": "Command new not found"}),
        ("plugin:nosuchgroup|title", {}, not_allowed("plugin:nosuchgroup|title")),
    ] + [(f"plugin:window|{cmd}", {"label": "main"}, not_allowed(f"plugin:window|{cmd}"))
         for cmd in ("close", "set_title", "set_size", "set_position", "minimize", "start_dragging")]
    answers = invoke(session, *[(key, args) for key, args, _ in cases])
    assert {key: a for (key, _, _), a in zip(cases, answers)} == {key: want for key, _, want in cases}
    # The refused setters changed nothing.
    assert invoke(session, ("plugin:window|title", {"label": "main"})) == [{"ok": WINDOW_TITLE}]


REMOTE_PAGE = """<!doctype html><script>
const keys = ["plugin:window|title", "plugin:app|name", "plugin:path|join", "plugin:event|listen"];
const internals = window.__ORVANE_INTERNALS__;
Promise.all(keys.map(k => internals ? internals.invoke(k, {label: "main", paths: ["a"], event: "x", handler: 1})
    .then(v => "answered: " + JSON.stringify(v), e => String(e)) : "no internals"))
  .then(r => parent.postMessage({probe: r}, "*"));
</script>"""


def frame_answers(session, setup):
    return session.execute_async(
        """
        const [setup, done] = arguments;
        addEventListener('message', e => { if (e.data && e.data.probe) done(e.data.probe); });
        const frame = document.createElement('iframe');
        for (const [k, v] of Object.entries(setup)) frame.setAttribute(k, v);
        document.body.appendChild(frame);
        """, setup)


def test_every_plugin_key_is_refused_from_other_origins(shells, probe_server):
    session = shells().connect()
    keys = ["plugin:window|title", "plugin:app|name", "plugin:path|join", "plugin:event|listen"]
    # Their documents never get the invoke key, so the bridge turns them away before the grants.
    refused = ["missing Orvane-Invoke-Key header" for _ in keys]
    remote = probe_server(REMOTE_PAGE)
    for setup in ({"sandbox": "allow-scripts", "srcdoc": REMOTE_PAGE}, {"src": remote.url + "/"}):
        assert frame_answers(session, setup) == refused, setup


def post_to_bridge(session, key, body_js, headers_js):
    return session.execute_async(
        f"""
        const done = arguments[0];
        fetch('orvane://ipc/' + encodeURIComponent({key!r}), {{method: 'POST', body: {body_js},
              headers: {headers_js}}})
            .then(async r => done([r.status, await r.text()]), e => done(String(e)));
        """)


def test_wrong_invoke_key_gets_no_answer_and_one_line_on_stderr(shells):
    shell = shells()
    session = shell.connect()
    answer = session.execute_async(
        """
        const done = arguments[0];
        let wrongAnswered = false;
        fetch('orvane://ipc/plugin%3Awindow%7Ctitle', {method: 'POST', body: '{"label":"main"}',
              headers: {'Content-Type': 'application/json', 'Orvane-Invoke-Key': 'not-the-key',
                        'Orvane-Callback': '1', 'Orvane-Error': '2'}})
            .then(() => { wrongAnswered = true; }, () => { wrongAnswered = true; });
        // A right call made after it is answered while the wrong one still waits. The shell takes
        // the calls in order: had it answered the wrong one, that answer would have come before
        // the one to a second right call, made once the first is in.
        const title = () => window.__ORVANE_INTERNALS__.invoke('plugin:window|title', {label: 'main'});
        title().then(first => title().then(() => done([first, wrongAnswered])), e => done(String(e)));
        """)
    assert answer == [WINDOW_TITLE, False]
    # The call still held does not keep the program from ending.
    shell.close_window()
    assert shell.wait() == 0
    # Counted once the program has ended and its stderr is read to the end.
    lines = [line for line in shell.stderr.snapshot() if "wrong invoke key" in line]
    assert len(lines) == 1, lines
    assert "not-the-key" not in lines[0]


def test_blob_and_file_bodies_at_the_bridge_leave_the_shell_running(shells):
    shell = shells()
    session = shell.connect()
    bodies = {
        "blob": ("new Blob(['x'.repeat(100000)])", "{}"),
        "typed blob": ("new Blob(['{}'], {type: 'application/json'})", "{}"),
        "form with file": ("(() => { const f = new FormData(); f.append('f', new File(['abc'], 'a.png'));"
                           " return f; })()", "{}"),
        "file": ("new File(['{}'], 'a.json', {type: 'application/json'})", "{}"),
    }
    for name, (body, headers) in bodies.items():
        answer = post_to_bridge(session, "plugin:window|title", body, headers)
        assert isinstance(answer, list) and answer[0] == 400 and "missing" in answer[1], (name, answer)
    # Through the sandboxed frame too, with every header the transport sends.
    frame = session.execute_async(
        """
        const done = arguments[0];
        addEventListener('message', e => { if (e.data && e.data.posted) done(e.data.posted); });
        const frame = document.createElement('iframe');
        frame.setAttribute('sandbox', 'allow-scripts');
        frame.srcdoc = `<script>
          const f = new FormData(); f.append('f', new File(['abc'], 'a.png'));
          fetch('orvane://ipc/plugin%3Awindow%7Ctitle', {method: 'POST', body: f,
                headers: {'Content-Type': 'application/json', 'Orvane-Callback': '1', 'Orvane-Error': '2'}})
            .then(r => r.text(), e => String(e)).then(t => parent.postMessage({posted: t}, '*'));
        <\\/script>`;
        document.body.appendChild(frame);
        """)
    assert frame == "missing Orvane-Invoke-Key header"
    assert shell.proc.poll() is None
    assert invoke(session, ("plugin:window|title", {"label": "main"})) == [{"ok": WINDOW_TITLE}]


def window_handles(session):
    return session._call("GET", "/window/handles")


def test_new_window_requests_open_nothing_and_send_nothing(shells, probe_server):
    shell = shells()
    session = shell.connect()
    target = probe_server()
    opened = session.execute_async(
        """
        const [url, done] = arguments;
        const result = {open: window.open(url + '/by-open') === null};
        const link = document.createElement('a');
        link.href = url + '/by-link'; link.target = '_blank'; link.textContent = 'x';
        document.body.appendChild(link);
        link.click();
        const form = document.createElement('form');
        form.action = url + '/by-form'; form.target = '_blank'; form.method = 'GET';
        document.body.appendChild(form);
        form.submit();
        // WebKit sends the form on a timer of its own, and a timer set after it fires after it: the
        // bridge call made then reaches the shell after the three new-window requests, so they
        // are decided once it is answered.
        setTimeout(() => window.__ORVANE_INTERNALS__.invoke('plugin:window|title', {label: 'main'})
            .then(() => fetch(url + '/sync')).then(() => done(result), e => done(String(e))), 0);
        """, target.url)
    assert opened == {"open": True}
    assert len(window_handles(session)) == 1
    assert session.url() == "orvane://localhost/"
    assert target.paths == ["/sync"]
    assert shell.proc.poll() is None


def test_page_close_after_push_state_ends_the_program(shells):
    shell = shells()
    session = shell.connect()
    backend = shell.backend_children()
    assert len(backend) == 1
    session.execute("history.pushState({}, '', '/tools/a'); history.pushState({}, '', '/tools/b');")
    assert session.url() == "orvane://localhost/tools/b"
    try:
        session.execute("setTimeout(() => window.close(), 0);")
    except webdriver.WebDriverError:
        pass  # the session may end with the window
    assert shell.wait() == 0
    assert shell.stdout.snapshot()[-1] == STOPPED
    assert not pid_alive(backend[0])
    assert not port_open(BACKEND_PORT)


def test_page_close_from_a_frame_does_not_close_the_window(shells):
    shell = shells()
    session = shell.connect()
    answer = session.execute_async(
        """
        const done = arguments[0];
        addEventListener('message', e => { if (e.data === 'tried') done('tried'); });
        const frame = document.createElement('iframe');
        frame.setAttribute('sandbox', 'allow-scripts');
        frame.srcdoc = `<script>window.close(); try { window.webkit.messageHandlers.orvaneClose.postMessage('x'); }
          catch (e) {} parent.postMessage('tried', '*');<\\/script>`;
        document.body.appendChild(frame);
        """)
    assert answer == "tried"
    # Still there: a call made afterwards is answered.
    assert invoke(session, ("plugin:window|title", {"label": "main"})) == [{"ok": WINDOW_TITLE}]
    assert shell.proc.poll() is None


@pytest.mark.parametrize("flip", [signal.SIGUSR1, signal.SIGUSR2], ids=["prefer-dark", "dark-theme-name"])
def test_colour_scheme_follows_the_system_setting_while_running(shells, flip):
    shell = shells()
    session = shell.connect()
    dark = "return matchMedia('(prefers-color-scheme: dark)').matches"
    assert session.execute(dark) is False
    os.kill(shell.proc.pid, flip)
    wait_until(lambda: session.execute(dark) is True, 10, "the page to prefer dark")
    os.kill(shell.proc.pid, flip)
    wait_until(lambda: session.execute(dark) is False, 10, "the page to prefer light again")


def test_preferred_languages_follow_the_locale(shells, env):
    shell = shells(environment={**env, "LANG": "zh_CN.UTF-8", "LANGUAGE": "", "LC_ALL": "", "LC_MESSAGES": ""})
    session = shell.connect()
    assert session.execute("return navigator.language") == "zh-CN"


def xdotool(shell, *args):
    subprocess.run(["xdotool", *args], env=shell.env, check=True)


@pytest.mark.parametrize("keys", [["F5"], ["ctrl+r"]], ids=["F5", "ctrl+r"])
def test_reload_keys_reload_the_page(shells, keys):
    shell = shells()
    session = shell.connect()
    xdotool(shell, "mousemove", "--window", shell.window_id(), "300", "300")
    session.execute("window.__marker = 1")
    xdotool(shell, "key", *keys)
    wait_until(lambda: session.execute("return document.readyState === 'complete' && window.__marker === undefined"),
               15, "the page to reload")


def test_ctrl_wheel_and_zoom_keys_never_reach_zoom(shells):
    shell = shells()
    session = shell.connect()
    xdotool(shell, "mousemove", "--window", shell.window_id(), "300", "300")
    session.execute("""
        window.__seen = [];
        addEventListener('wheel', e => __seen.push('wheel' + (e.ctrlKey ? '+ctrl' : '')), {passive: true});
        addEventListener('keydown', e => __seen.push(e.key + (e.ctrlKey ? '+ctrl' : '')));
    """)
    ratio = session.execute("return [devicePixelRatio, visualViewport.scale]")
    xdotool(shell, "keydown", "ctrl", "click", "4", "click", "5", "key", "plus", "key", "minus", "key", "0",
            "keyup", "ctrl")
    # A plain wheel turn and key afterwards are delivered: everything before them has been handled.
    xdotool(shell, "click", "5", "key", "a")
    wait_until(lambda: "a" in session.execute("return __seen"), 10, "the plain key")
    seen = session.execute("return __seen")
    assert [s for s in seen if s.startswith(("wheel+", "+", "=", "-", "0"))] == [], seen
    assert seen[-2:] == ["wheel", "a"] and "Control+ctrl" in seen, seen
    assert session.execute("return [devicePixelRatio, visualViewport.scale]") == ratio


def test_missing_webkit_runtime_shows_the_dialog_and_ends_with_101(shells):
    shell = shells("orvane-ai-noruntime", automation=False)
    dialog = shell.window_id()
    assert shell.window_info()["title"] == "Error"
    assert shell.proc.poll() is None  # the dialog waits for the user
    shell.x11("close", dialog)
    assert shell.wait() == 101
    errors = shell.stderr.snapshot()
    assert errors[-1:] == ["Failed to setup app: Could not find the WebKitGTK Runtime."], errors
    assert shell.stdout.plo() == []
    assert not port_open(BACKEND_PORT)


@pytest.mark.parametrize("answer, expected", [("close", "denied"), ("Return", "denied"), ("alt+a", "allowed")])
def test_permission_request_asks_the_user_and_defaults_to_deny(shells, answer, expected):
    shell = shells()
    session = shell.connect()
    main = shell.window_id()
    session.execute("window.__permission = null; navigator.geolocation.getCurrentPosition("
                    " () => { window.__permission = 'granted'; },"
                    " e => { window.__permission = e.code === e.PERMISSION_DENIED ? 'denied' : 'error ' + e.code; });")

    def dialog():
        out = subprocess.run([str(BIN_DIR / "x11-window"), "find", str(shell.proc.pid)], env=shell.env,
                             capture_output=True, text=True)
        others = [w for w in out.stdout.split() if w != main]
        return others[0] if others else None
    asked = wait_until(dialog, 15, "the permission dialog")
    assert session.execute("return window.__permission") is None  # waits for the user
    if answer == "close":
        shell.x11("close", asked)
    else:
        xdotool(shell, "mousemove", "--window", asked, "10", "10")
        xdotool(shell, "key", answer)
    wait_until(lambda: session.execute("return window.__permission"), 10, "the page to get the answer")
    got = session.execute("return window.__permission")
    # Allowed, the lookup itself may still fail (no location service here), but not as denied.
    assert (got == "denied") == (expected == "denied"), got


def test_message_bridge_answers_refusals_and_drops_a_wrong_key(shells):
    shell = shells()
    session = shell.connect()
    answer = session.execute_async(
        """
        const done = arguments[0];
        const post = m => window.__ORVANE_IPC__.postMessage(JSON.stringify(m));
        let wrongAnswered = false;
        post({cmd: 'plugin:window|title', callback: 1, error: 2, payload: {}, options: null,
              invokeKey: 'not-the-key'}).then(() => { wrongAnswered = true; }, () => { wrongAnswered = true; });
        post({cmd: 'plugin:window|title', callback: 3, error: 4, payload: {}, options: null})
            .then(reply => done([JSON.parse(reply), wrongAnswered]), e => done(String(e)));
        """)
    reply, wrong_answered = answer
    assert reply["ok"] is False and reply["body"] == "missing Orvane-Invoke-Key header", reply
    assert wrong_answered is False
    shell.close_window()
    assert shell.wait() == 0
    # Counted once the program has ended and its stderr is read to the end.
    assert len([line for line in shell.stderr.snapshot() if "wrong invoke key" in line]) == 1


def test_window_and_webview_facts_come_from_the_real_window(shells):
    session = shells().connect()
    main = {"label": "main"}
    calls = [
        ("plugin:window|get_all_windows", {}),
        ("plugin:window|inner_size", main),
        ("plugin:window|is_maximized", main),
        ("plugin:window|is_resizable", main),
        ("plugin:window|current_monitor", main),
        ("plugin:webview|get_all_webviews", {}),
        ("plugin:webview|webview_size", main),
        ("plugin:webview|internal_toggle_devtools", main),
    ]
    answers = dict(zip([c for c, _ in calls], invoke(session, *calls)))
    assert answers["plugin:window|get_all_windows"] == {"ok": ["main"]}
    assert answers["plugin:window|inner_size"] == {"ok": {"width": 1440, "height": 900}}
    assert answers["plugin:window|is_maximized"] == {"ok": False}
    assert answers["plugin:window|is_resizable"] == {"ok": True}
    assert answers["plugin:window|current_monitor"]["ok"]["size"] == {"width": 1920, "height": 1200}
    assert answers["plugin:webview|get_all_webviews"] == {"ok": [{"label": "main", "windowLabel": "main"}]}
    assert answers["plugin:webview|webview_size"] == {"ok": {"width": 1440, "height": 900}}
    assert answers["plugin:webview|internal_toggle_devtools"] == {
        "error": "the developer tools are not available in this build"}


def test_file_urls_never_replace_the_page(shells, tmp_path):
    session = shells().connect()
    dropped = tmp_path / "dropped.html"
    dropped.write_text("<title>dropped</title>")
    session.execute("window.__marker = 1")
    # A refused load never finishes: the driver gives up waiting for it after the page-load timeout.
    session._call("POST", "/timeouts", {"pageLoad": 3000})
    try:
        session.navigate(dropped.as_uri())
    except webdriver.WebDriverError:
        pass
    assert session.url() == "orvane://localhost/"
    assert session.execute("return window.__marker") == 1
