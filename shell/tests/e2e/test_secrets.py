"""Secrets in the real program: the key that wraps the interface's storage key lives in the
desktop's Secret Service (a private D-Bus session with an unlocked keyring daemon here), so the
secrets come back after a restart, and a copy of the profile folder alone opens none of them."""
import http.server
import json
import shutil
import subprocess
import threading

import pytest

from conftest import IDENTIFIER, open_route, wait_until

SECRET = "sk-e2e-7f3a9c1d5b"
PROFILE_ONLY = "secrets are protected by the profile only"


class Desktop:
    """A private session bus at $XDG_RUNTIME_DIR/bus and a keyring daemon unlocked on it."""

    def __init__(self, env, runtime):
        self.address = f"unix:path={runtime}/bus"
        self.env = dict(env, DBUS_SESSION_BUS_ADDRESS=self.address)
        self.bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile",
                                     f"--address={self.address}"], env=env, stdin=subprocess.DEVNULL,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wait_until(lambda: (runtime / "bus").exists(), 10, "the session bus")
        self.keyring = subprocess.Popen(["gnome-keyring-daemon", "--foreground", "--unlock",
                                         "--components=secrets"], env=self.env, stdin=subprocess.PIPE,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.keyring.stdin.write(b"e2e-password")
        self.keyring.stdin.close()
        wait_until(self.has_secret_service, 15, "the keyring daemon on the bus", interval=0.2)

    def has_secret_service(self):
        out = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                              "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                              "string:org.freedesktop.secrets"], env=self.env, capture_output=True, text=True)
        return out.returncode == 0 and "boolean true" in out.stdout

    def stop(self):
        for proc in (self.keyring, self.bus):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()


@pytest.fixture
def desktop(env, home):
    running = Desktop(env, home["runtime"])
    yield running
    running.stop()


def open_settings(session):
    open_route(session, "/settings")
    wait_until(lambda: session.execute("return !!document.getElementById('openai-api-key')"), 30,
               "the settings page")


TYPE_KEY = """
    const [id, text] = arguments;
    const input = document.getElementById(id);
    // React tracks the value through the prototype's setter; an input event then reaches it.
    Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value').set.call(input, text);
    input.dispatchEvent(new Event('input', {bubbles: true}));
"""


def stored_setting(session):
    return json.loads(session.execute("return localStorage.getItem('setting')") or "null")


def field_value(session):
    return session.execute("return document.getElementById('openai-api-key').value")


def session_of(shell):
    return shell.session or shell.connect()


def enter_key(shell):
    session = session_of(shell)
    open_settings(session)
    session.execute(TYPE_KEY, "openai-api-key", SECRET)
    wait_until(lambda: ((stored_setting(session) or {}).get("openAiApiKey") or "").startswith("enc:v1:"), 10,
               "the key to be stored sealed")
    assert SECRET not in session.execute("return localStorage.getItem('setting')")
    return session


def reopen(shell):
    """The settings page of a run: the key field's text and the stored sealed form."""
    session = session_of(shell)
    open_settings(session)
    value = field_value(session)
    # Opening writes the settings back, sealed anew: read what this run left.
    stored = json.loads(session.execute_async(
        "const done = arguments[0]; setTimeout(() => done(localStorage.getItem('setting')), 300)"))
    return value, stored.get("openAiApiKey")


def close(shell):
    shell.close_window()
    assert shell.wait() == 0
    return [line for line in shell.stderr.snapshot() if PROFILE_ONLY in line]


def copied_profile(env, home, tmp_path):
    """The profile folders copied to another home, without the keyring or any session bus."""
    elsewhere = {name: tmp_path / f"copy-{name}" for name in ("home", "data", "cache", "config", "runtime")}
    for path in elsewhere.values():
        path.mkdir(mode=0o700)
    shutil.copytree(home["data"] / IDENTIFIER, elsewhere["data"] / IDENTIFIER)
    shutil.copytree(home["cache"] / IDENTIFIER, elsewhere["cache"] / IDENTIFIER)
    return dict(env, HOME=str(elsewhere["home"]), XDG_DATA_HOME=str(elsewhere["data"]),
                XDG_CACHE_HOME=str(elsewhere["cache"]), XDG_CONFIG_HOME=str(elsewhere["config"]),
                XDG_RUNTIME_DIR=str(elsewhere["runtime"]))


def expect_copy_opens_nothing(shells, environment, sealed):
    copy = shells(environment=environment)
    assert session_of(copy).execute("return typeof window.__orvaneTakeWrappingKey") == "undefined"
    assert reopen(copy) == ("", sealed)  # empty, and the sealed key kept as it was
    assert len(close(copy)) == 1


def test_a_secret_round_trips_through_the_keyring_and_the_copied_profile_alone_opens_nothing(
        shells, env, home, desktop, tmp_path):
    first = shells(environment=desktop.env)
    session = session_of(first)
    # The bootstrap took the key; what is left is a spent, hidden one-shot.
    assert session.execute("""return [typeof window.__orvaneTakeWrappingKey,
        window.__orvaneTakeWrappingKey(), Object.keys(window).includes('__orvaneTakeWrappingKey')]""") == [
        "function", None, False]
    enter_key(first)
    assert close(first) == []

    second = shells(environment=desktop.env)
    value, sealed = reopen(second)
    assert value == SECRET
    close(second)

    expect_copy_opens_nothing(shells, copied_profile(env, home, tmp_path), sealed)


def test_a_profile_from_before_the_keyring_keeps_its_secret_and_then_needs_the_keyring(
        shells, env, home, tmp_path):
    # First without any Secret Service: the profile alone protects the key.
    profile_only = shells()
    enter_key(profile_only)
    assert len(close(profile_only)) == 1

    desktop = Desktop(env, home["runtime"])
    try:
        with_keyring = shells(environment=desktop.env)
        value, sealed = reopen(with_keyring)
        assert value == SECRET
        assert close(with_keyring) == []
    finally:
        desktop.stop()

    expect_copy_opens_nothing(shells, copied_profile(env, home, tmp_path), sealed)


@pytest.fixture
def remote_page():
    """A loopback page of another origin."""
    class Handler(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = b"<!doctype html><title>remote</title>"
            self.send_response(200)
            self.send_header("Content-Type", "text/html")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    threading.Thread(target=server.serve_forever, daemon=True).start()
    yield f"http://127.0.0.1:{server.server_address[1]}/"
    server.shutdown()
    server.server_close()


def test_other_frames_and_origins_never_get_the_wrapping_key(shells, desktop, remote_page):
    session = shells(environment=desktop.env).connect()
    session.execute("""
        const frame = document.createElement('iframe');
        frame.srcdoc = '<p>inline</p>';
        frame.id = 'probe-frame';
        document.body.append(frame);
    """)
    wait_until(lambda: session.execute(
        "const f = document.getElementById('probe-frame'); return f.contentDocument?.readyState === 'complete'"),
        10, "the inline frame")
    assert session.execute(
        "return typeof document.getElementById('probe-frame').contentWindow.__orvaneTakeWrappingKey") == "undefined"
    session.navigate(remote_page)
    wait_until(lambda: session.execute("return document.title") == "remote", 10, "the remote page")
    assert session.execute("return typeof window.__orvaneTakeWrappingKey") == "undefined"
