"""Secrets in the real program: the key that wraps the interface's storage key lives in the
desktop's Secret Service (a private D-Bus session with an unlocked keyring daemon here), so the
secrets come back after a restart, and a copy of the profile folder alone opens none of them."""
import http.server
import threading

import pytest

from conftest import wait_until
from keyring_page import SECRET, Desktop, close, copied_profile, enter_key, reopen, session_of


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
