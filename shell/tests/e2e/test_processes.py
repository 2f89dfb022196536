"""The program's processes, as a desktop program's: a page whose web process ends comes back
where it was, with what it stored, and the window's notice bar says so (read through the desktop's
accessibility service); a page that keeps ending is left with a button that loads it again. A
second start on the same profile brings the running window forward and ends with 0, with or
without a session bus; a start while the last run is still ending waits for it; another profile
runs beside it."""
import os
import signal
import subprocess
import time

import pytest

from accessibility import press_button, widgets
from conftest import (ALREADY_RUNNING, BACKEND_PORT, BIN_DIR, IDENTIFIER, LAUNCHED, READY, STOPPED, TIME_SCALE,
                      children_of, cmdline, open_route, pid_alive, port_open, wait_until)
from keyring_page import SECRET, Desktop, enter_key, field_value
from test_downloads import screenshot, start_program

RELOADED = "页面意外停止，已重新加载"
STOPPED_NOTICE = "页面多次意外停止，已不再自动重新加载"
RELOAD = "重新加载"


def web_processes(shell):
    """The program's live web processes (one ended but not yet reaped is not)."""
    return [pid for pid in children_of(shell.proc.pid)
            if (cmdline(pid) or [b""])[0].endswith(b"/WebKitWebProcess") and pid_alive(pid)]


def kill_page(shell):
    """Kills the page's web process as the out-of-memory killer would; returns its pid."""
    [page] = wait_until(lambda: web_processes(shell), 15, "the page's web process")
    os.kill(page, signal.SIGKILL)
    return page


def end_lines(shell):
    return [line for line in shell.stderr.snapshot() if line.startswith("the page's web process ")]


def test_a_killed_page_comes_back_at_its_route_with_its_secret_and_the_backend_and_says_so(shells, desktop):
    shell, session, shown, env = start_program(shells, desktop)
    [backend] = shell.backend_children()
    enter_key(shell)
    session.execute("localStorage.setItem('e2e-written-last', 'kept')")
    assert session.url() == "orvane://localhost/settings"

    killed = kill_page(shell)
    wait_until(lambda: RELOADED in shown(), 15, "the notice that the page was loaded again")
    assert end_lines(shell) == ["the page's web process crashed; loading orvane://localhost/settings again"]
    # The page's end took the WebDriver's session with it.
    session = shell.new_session()
    assert session.url() == "orvane://localhost/settings"
    assert killed not in web_processes(shell)
    # The secret opens again: the new document got the key that wraps the storage key.
    wait_until(lambda: session.execute("return !!document.getElementById('openai-api-key')"), 30,
               "the settings page")
    wait_until(lambda: field_value(session) == SECRET, 15, "the stored key in its field")
    assert session.execute("return localStorage.getItem('e2e-written-last')") == "kept"
    screenshot(shell, "page-reloaded")
    assert shell.backend_children() == [backend] and port_open(BACKEND_PORT)
    assert shell.stdout.plo() == [LAUNCHED, READY]

    shell.close_window()
    assert shell.wait() == 0
    assert shell.stdout.plo() == [LAUNCHED, READY, STOPPED]


def test_a_page_that_keeps_ending_is_left_with_a_button_that_loads_it_again(shells, desktop):
    shell, session, shown, env = start_program(shells, desktop)
    open_route(session, "/help")
    wait_until(lambda: session.url() == "orvane://localhost/help", 10, "the help page")

    started = time.monotonic()
    for ends in (1, 2, 3):
        kill_page(shell)
        wait_until(lambda: len(end_lines(shell)) == ends, 15, f"the line about end {ends}")
        if ends < 3:
            assert shell.new_session().url() == "orvane://localhost/help"
    assert time.monotonic() - started < 60, "the three ends took longer than the minute they must fall in"
    assert end_lines(shell)[:2] == ["the page's web process crashed; loading orvane://localhost/help again"] * 2
    assert end_lines(shell)[2] == ("the page's web process crashed; 3 times within 60 s, so it is not loaded "
                                   "again until asked")
    wait_until(lambda: STOPPED_NOTICE in shown() and RELOAD in shown(), 15, "the notice with its button")
    # Its one way out is the reload: no close button leaves the window white with nothing to press.
    assert [w["name"] for w in widgets(env, shell.proc.pid) if w["role"] == "push button" and w["showing"]] \
        == [RELOAD]
    screenshot(shell, "page-stopped")
    assert web_processes(shell) == [], "the page was loaded again"
    # It stays: the notice is not one that hides itself.
    time.sleep(9)
    assert STOPPED_NOTICE in shown()

    press_button(env, shell.proc.pid, RELOAD)
    session = shell.new_session()
    assert session.url() == "orvane://localhost/help"
    wait_until(lambda: STOPPED_NOTICE not in shown(), 10, "the notice to go")
    # The count started again: the next end loads the page by itself.
    kill_page(shell)
    wait_until(lambda: len(end_lines(shell)) == 4, 15, "the line about the next end")
    assert end_lines(shell)[3] == "the page's web process crashed; loading orvane://localhost/help again"
    assert shell.new_session().url() == "orvane://localhost/help"


def x11_window(env, *args):
    out = subprocess.run([str(BIN_DIR / "x11-window"), *args], env=env, capture_output=True, text=True,
                         check=True, timeout=30)
    return out.stdout.split()


def stack(env):
    """The mapped top-level windows, bottom to top."""
    return x11_window(env, "stack")[::2]


class Cover:
    """A window of another program over the whole screen, holding the keyboard focus."""

    def __init__(self, env):
        self.proc = subprocess.Popen([str(BIN_DIR / "x11-window"), "cover"], env=env, stdin=subprocess.PIPE,
                                     stdout=subprocess.PIPE, text=True)
        self.id = self.proc.stdout.readline().strip()
        assert self.id, "the cover window did not open"

    def close(self):
        self.proc.stdin.close()
        self.proc.wait(10)


@pytest.fixture
def cover():
    covers = []

    def make(env):
        covers.append(Cover(env))
        return covers[-1]
    yield make
    for made in covers:
        made.close()


SECOND_STARTS = {
    # From a terminal: no bus, no startup notification.
    "without a session bus": {"bus": None, "startup_id": False},
    # From the desktop's menu: the session's bus, and the launcher's startup notification id.
    "on the desktop's session bus": {"bus": "shared", "startup_id": True},
    # Under a session bus of its own, which the running program is not on.
    "under dbus-run-session": {"bus": "own", "startup_id": False},
}


@pytest.mark.parametrize("how", list(SECOND_STARTS), ids=lambda how: how.replace(" ", "-"))
def test_a_second_start_on_the_profile_brings_the_window_forward_and_ends_with_0(shells, env, home, cover, how):
    setup = SECOND_STARTS[how]
    desktop = Desktop(env, home["runtime"]) if setup["bus"] == "shared" else None
    try:
        first_env = desktop.env if desktop else env
        first = shells(environment=first_env)
        session = first.connect()
        [backend] = first.backend_children()
        window = first.window_id()
        # The user worked in the window before another program took the focus from it.
        subprocess.run(["xdotool", "mousemove", "--window", window, "700", "450", "click", "1"], env=first_env,
                       check=True, timeout=30)
        other = cover(first_env)
        assert x11_window(first_env, "focus") == [other.id]
        assert stack(first_env)[-1] == other.id

        second_env = dict(first_env)
        if setup["startup_id"]:
            startup_id = f"orvane-e2e-launcher-{os.getpid()}_TIME{x11_window(first_env, 'time')[0]}"
            second_env["DESKTOP_STARTUP_ID"] = startup_id
        command = [str(first.exe)]
        if setup["bus"] == "own":
            command = ["dbus-run-session", "--", *command]
        second = subprocess.run(command, env=second_env, stdin=subprocess.DEVNULL, capture_output=True,
                                timeout=60 * TIME_SCALE)
        assert second.returncode == 0, second.stderr
        # Not a line of its own (the bus it was given may say something of its own).
        said = second.stdout.splitlines() + [line for line in second.stderr.splitlines()
                                             if not line.startswith(b"dbus-daemon[")]
        assert said == [], "the second start probed or started a backend, or failed"

        wait_until(lambda: x11_window(first_env, "focus") == [window], 10, "the first window to get the focus")
        wait_until(lambda: stack(first_env)[-1] == window, 10, "the first window to come to the top")
        assert stack(first_env) == [other.id, window], "a second window opened"
        if setup["startup_id"]:
            assert first.window_info()["startup_id"] == startup_id
        assert first.backend_children() == [backend] and port_open(BACKEND_PORT)
        assert session.execute("return document.readyState") == "complete"

        first.close_window()
        assert first.wait() == 0
        assert first.stdout.plo() == [LAUNCHED, READY, STOPPED]
    finally:
        if desktop:
            desktop.stop()


def test_a_start_while_the_last_run_is_ending_waits_for_it_and_gets_a_backend_of_its_own(shells, home):
    first = shells()
    first.connect()
    [backend] = first.backend_children()
    # A stopped backend keeps its port and puts off its end: the first run's exit now waits out
    # the grace before it kills it, holding the profile meanwhile.
    os.kill(backend, signal.SIGSTOP)
    first.close_window()
    # The running program's socket goes as its exit begins.
    wait_until(lambda: not (home["data"] / IDENTIFIER / "instance.socket").exists(), 10, "the first run's exit")
    assert first.proc.poll() is None and port_open(BACKEND_PORT), "the first run ended too soon for the case"

    second = shells()
    second.connect()
    assert first.wait() == 0
    # Had it started beside the ending run, it would have taken that run's backend for its own.
    assert second.stdout.plo() == [LAUNCHED, READY]
    assert len(second.backend_children()) == 1 and port_open(BACKEND_PORT)


def test_programs_on_different_profiles_run_side_by_side(shells, env, tmp_path):
    first = shells()
    first.connect()
    [backend] = first.backend_children()
    elsewhere = {name: tmp_path / f"other-{name}" for name in ("data", "cache")}
    for path in elsewhere.values():
        path.mkdir(mode=0o700)
    other = shells(environment=dict(env, XDG_DATA_HOME=str(elsewhere["data"]),
                                    XDG_CACHE_HOME=str(elsewhere["cache"])))
    other.connect()
    assert other.stdout.plo() == [ALREADY_RUNNING]
    assert other.window_id() != first.window_id()

    other.close_window()
    assert other.wait() == 0
    assert first.proc.poll() is None
    assert first.backend_children() == [backend] and port_open(BACKEND_PORT)
    first.close_window()
    assert first.wait() == 0
