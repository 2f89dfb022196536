"""The real program, end to end: start-up with the supervisor, the window, the embedded
interface over the "orvane" scheme, what the page can reach, and every way the program ends."""
import os
import signal

import pytest

from conftest import (ALREADY_RUNNING, BACKEND_PORT, DIST, IDENTIFIER, LAUNCHED, READY, STOPPED,
                      WINDOW_TITLE, children_of, dist_title, pid_alive, port_open, wait_until)


def assert_interface_shown(session):
    assert session.url() == "orvane://localhost/"
    assert session.title() == dist_title()
    # The DOM is index.html's: every module script it names is in the document.
    scripts = session.execute(
        "return [...document.querySelectorAll('script[type=module]')].map(s => s.getAttribute('src'))")
    html = (DIST / "index.html").read_text(encoding="utf-8")
    assert scripts and all(src in html for src in scripts)


def fetch(session, url, init=None):
    """Runs fetch() in the page; returns status, selected headers and the body's length and start."""
    return session.execute_async(
        """
        const [url, init, done] = arguments;
        fetch(url, init || undefined).then(async r => {
            const body = new Uint8Array(await r.arrayBuffer());
            done({status: r.status, type: r.headers.get('content-type'),
                  acao: r.headers.get('access-control-allow-origin'), length: body.length,
                  head: new TextDecoder().decode(body.slice(0, 64))});
        }).catch(e => done({error: String(e)}));
        """, url, init)


def test_start_launches_backend_shows_interface_and_window_close_stops_it(shells):
    shell = shells()
    session = shell.connect()
    assert shell.stdout.plo() == [LAUNCHED, READY]
    assert_interface_shown(session)
    backend = shell.backend_children()
    assert len(backend) == 1 and port_open(BACKEND_PORT)

    shell.close_window()
    assert shell.wait() == 0
    assert shell.stdout.plo() == [LAUNCHED, READY, STOPPED]
    assert shell.stdout.snapshot()[-1] == STOPPED
    assert not pid_alive(backend[0])
    assert not port_open(BACKEND_PORT)


def test_a_backend_killed_after_start_up_is_reaped_and_told_once(shells):
    shell = shells()
    shell.connect()
    [backend] = shell.backend_children()
    os.kill(backend, signal.SIGKILL)

    ended = "[plo] 后端进程已退出（被信号 9 终止），请查看后端日志"
    wait_until(lambda: ended in shell.stderr.plo(), 15, "the line that the backend ended")
    # The line comes after the reaping: no child is left, not even a zombie one.
    assert backend not in children_of(shell.proc.pid)
    assert shell.stdout.plo() == [LAUNCHED, READY], "not started again"

    shell.close_window()
    assert shell.wait() == 0
    assert shell.stdout.plo() == [LAUNCHED, READY, STOPPED]
    assert shell.stderr.plo().count(ended) == 1


def test_backend_already_listening_is_used_and_left_running(shells, running_backend):
    shell = shells()
    session = shell.connect()
    assert shell.stdout.plo() == [ALREADY_RUNNING]
    assert shell.backend_children() == []
    assert_interface_shown(session)

    shell.close_window()
    assert shell.wait() == 0
    assert shell.stdout.plo() == [ALREADY_RUNNING, STOPPED]
    assert running_backend.poll() is None and port_open(BACKEND_PORT)


def test_missing_backend_directory_still_shows_interface(shells):
    shell = shells("orvane-ai-nobackend")
    session = shell.connect()
    assert_interface_shown(session)
    assert shell.stdout.plo() == []
    failures = shell.stderr.plo()
    assert len(failures) == 1
    assert failures[0].startswith("[plo] 启动后端失败: 后端目录不存在: /")
    assert failures[0].endswith("no-such-backend-dir")

    shell.close_window()
    assert shell.wait() == 0
    assert shell.stdout.plo() == [STOPPED]


@pytest.mark.parametrize("signum", [signal.SIGTERM, signal.SIGINT, signal.SIGHUP], ids=lambda s: s.name)
def test_signal_ends_program_like_closing_the_window(shells, signum):
    shell = shells()
    shell.connect()
    backend = shell.backend_children()
    assert len(backend) == 1

    os.kill(shell.proc.pid, signum)
    assert shell.wait() == 0
    assert shell.stdout.snapshot()[-1] == STOPPED
    assert not pid_alive(backend[0])
    assert not port_open(BACKEND_PORT)


def test_window_title_stays_when_page_changes_document_title(shells):
    shell = shells()
    session = shell.connect()
    assert shell.window_info()["title"] == WINDOW_TITLE
    session.execute("document.title = 'something else'")
    wait_until(lambda: session.title() == "something else", 5, "the document title")
    assert shell.window_info()["title"] == WINDOW_TITLE


def test_window_opens_at_1440x900_and_never_shrinks_below_1024x700(shells):
    shell = shells()
    shell.connect()
    info = shell.window_info()
    assert (info["width"], info["height"]) == (1440, 900)
    assert (info["min_width"], info["min_height"]) == (1024, 700)
    assert (info["icon_width"], info["icon_height"]) == (16, 16)

    window = shell.window_id()
    for asked, expected in [((800, 500), (1024, 700)), ((1000, 900), (1024, 900)), ((1600, 1000), (1600, 1000))]:
        shell.x11("resize", window, *map(str, asked))
        wait_until(lambda: (shell.window_info()["width"], shell.window_info()["height"]) == expected, 5,
                   f"the window to settle at {expected} after asking for {asked}")


def test_page_is_a_secure_context_with_storage_and_web_crypto(shells):
    shell = shells()
    session = shell.connect()
    facts = session.execute_async(
        """
        const done = arguments[0];
        (async () => {
            const digest = await crypto.subtle.digest('SHA-256', new TextEncoder().encode('abc'));
            const key = await crypto.subtle.generateKey({name: 'AES-GCM', length: 256}, false, ['encrypt']);
            localStorage.setItem('probe', '1');
            return {origin: location.origin, secure: window.isSecureContext,
                    digest: [...new Uint8Array(digest)].slice(0, 4), keyType: key.type,
                    local: localStorage.getItem('probe'), idb: typeof indexedDB.open};
        })().then(done, e => done(String(e)));
        """)
    assert facts == {"origin": "orvane://localhost", "secure": True, "digest": [0xba, 0x78, 0x16, 0xbf],
                     "keyType": "secret", "local": "1", "idb": "function"}


def test_page_reaches_backend_over_cors_fetch_and_websocket(shells):
    shell = shells()
    session = shell.connect()
    # A readable cross-origin body means the backend's CORS "*" let this origin in.
    answer = fetch(session, "http://127.0.0.1:7001/health")
    assert answer.get("status") == 200 and '"ok":true' in answer["head"], answer
    echo = session.execute_async(
        """
        const done = arguments[0];
        const ws = new WebSocket('ws://127.0.0.1:7001/echo');
        ws.onopen = () => ws.send('hello');
        ws.onmessage = e => { done(e.data); ws.close(); };
        ws.onerror = () => done('error');
        """)
    assert echo == "echo:hello"


def test_local_storage_and_indexeddb_persist_across_restarts(shells, home):
    write = """
        const done = arguments[0];
        localStorage.setItem('setting', '{"theme":"dark"}');
        const open = indexedDB.open('orvane-e2e', 1);
        open.onupgradeneeded = () => open.result.createObjectStore('kv');
        open.onsuccess = () => {
            const tx = open.result.transaction('kv', 'readwrite');
            tx.objectStore('kv').put('kept', 'key');
            tx.oncomplete = () => { open.result.close(); done('written'); };
        };
        open.onerror = () => done('error');
    """
    read = """
        const done = arguments[0];
        const open = indexedDB.open('orvane-e2e', 1);
        open.onsuccess = () => {
            const db = open.result;
            if (!db.objectStoreNames.contains('kv')) { done([localStorage.getItem('setting'), null]); return; }
            const get = db.transaction('kv').objectStore('kv').get('key');
            get.onsuccess = () => done([localStorage.getItem('setting'), get.result]);
        };
        open.onerror = () => done('error');
    """
    first = shells()
    assert first.connect().execute_async(write) == "written"
    first.close_window()
    assert first.wait() == 0
    assert (home["data"] / IDENTIFIER).is_dir() and (home["cache"] / IDENTIFIER).is_dir()

    second = shells()
    assert second.connect().execute_async(read) == ['{"theme":"dark"}', "kept"]


def existing(*candidates):
    return next((c for c in candidates if (DIST / c.lstrip("/")).is_file()), None)


def test_scheme_serves_the_table_with_fallbacks_and_types(shells):
    shell = shells()
    session = shell.connect()
    index_head = (DIST / "index.html").read_bytes()[:64].decode("utf-8", "replace")
    console_head = (DIST / "console.html").read_bytes()[:64].decode("utf-8", "replace")
    cases = [
        ("/", "text/html", index_head),
        ("/tools/pictoloom", "text/html", index_head),
        ("/console", "text/html", console_head),
        ("/favicon/main%2Epng?v=2#x", "image/png", "\ufffdPNG"),
    ]
    script = next((DIST / "assets").glob("*.js"))
    cases.append((f"/assets/{script.name}", "text/javascript", None))
    for path, content_type, head in cases:
        answer = fetch(session, path)
        assert answer["status"] == 200, path
        assert answer["type"] == content_type, path
        assert answer["acao"] == "orvane://localhost", path
        if head is not None:
            assert answer["head"].startswith(head[:20]), path
    assert fetch(session, f"/assets/{script.name}")["length"] == script.stat().st_size


def test_request_bodies_are_never_read_and_never_crash_the_shell(shells):
    shell = shells()
    session = shell.connect()
    bodies = {
        "blob": "new Blob(['x'.repeat(100000)])",
        "file": "(() => { const f = new FormData(); f.append('f', new File(['abc'], 'a.png')); return f; })()",
        "text": "'plain text'",
    }
    for name, body in bodies.items():
        answer = session.execute_async(
            f"""
            const done = arguments[0];
            fetch('/index.html', {{method: 'POST', body: {body}}})
                .then(r => done([r.status, r.headers.get('content-type')])).catch(e => done(String(e)));
            """)
        assert answer == [200, "text/html"], name
    assert shell.proc.poll() is None
    assert session.title() == dist_title()


def test_many_parallel_requests_are_all_answered(shells):
    shell = shells()
    session = shell.connect()
    script = max((DIST / "assets").glob("*.js"), key=lambda p: p.stat().st_size)
    lengths = session.execute_async(
        """
        const [url, done] = arguments;
        Promise.all(Array.from({length: 40}, (_, i) =>
            fetch(url + '?n=' + i).then(r => r.arrayBuffer()).then(b => b.byteLength)))
            .then(done, e => done(String(e)));
        """, f"/assets/{script.name}")
    assert lengths == [script.stat().st_size] * 40


def test_without_a_display_fails_fatally_before_any_backend(shells, env):
    no_display = {k: v for k, v in env.items() if k != "DISPLAY"}
    shell = shells(automation=False, environment=no_display)
    assert shell.wait() == 101
    errors = shell.stderr.snapshot()
    assert len(errors) == 1 and errors[0].startswith("failed to build the application: ")
    assert shell.stdout.snapshot() == []
    assert not port_open(BACKEND_PORT)
