"""Fixtures for the shell's end-to-end tests: a private X display, a private home, the real
program driven through WebKitWebDriver (connected to it with --target), and a stand-in backend.

Run inside scripts/netns.sh: the program and the tests take 127.0.0.1:7001."""
import os
import re
import signal
import socket
import subprocess
import threading
import time
from pathlib import Path

import pytest

import webdriver
from xvfb_display import start_xvfb, stop_xvfb

HERE = Path(__file__).resolve().parent
BIN_DIR = Path(os.environ.get("ORVANE_E2E_BIN_DIR", HERE.parents[2] / "build" / "shell"))
DIST = Path(os.environ.get("ORVANE_E2E_DIST", HERE.parents[2] / "frontend" / "dist"))
FIXTURE_BACKEND = HERE / "fixtures" / "backend"
# The repository's own stand-in backend, with the test control the fixture backend lacks.
STAND_IN = HERE.parents[2] / "services" / "backend"
PYTHON = "/usr/bin/python3"
BACKEND_PORT = 7001
IDENTIFIER = "com.velmor.orvane-ai"
WINDOW_TITLE = "Orvane AI 管理"

LAUNCHED = "[plo] 已拉起后端进程 (uvicorn :7001)"
READY = "[plo] 后端就绪 (uvicorn :7001)"
ALREADY_RUNNING = "[plo] 检测到 7001 已有后端在运行，跳过启动"
STOPPED = "[plo] 已停止后端"
# A wait's limit catches a hang, not slowness: the test runner stretches it on a small or busy
# machine (scripts/machine.py); the WebDriver client reads the same scale.
TIME_SCALE = webdriver.TIME_SCALE
# A case's own limit: a hung case fails with its stack, and its fixtures end what it started.
# Below CTest's TIMEOUT of the case (shell/tests/e2e/CMakeLists.txt), which is the last resort.
CASE_LIMIT = min(300 * TIME_SCALE, 360)


def pytest_collection_modifyitems(items):
    for item in items:
        item.add_marker(pytest.mark.timeout(CASE_LIMIT))


def wait_until(predicate, timeout, what, interval=0.05):
    timeout *= TIME_SCALE
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise AssertionError(f"timed out after {timeout}s waiting for {what}")
        time.sleep(interval)


def after_frames(session):
    """Returns once the page has drawn twice: what it does on an event it has already taken is
    done by then."""
    session.execute_async("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")


def open_route(session, path, timeout=60):
    """Moves the loaded interface to `path` by its router. A second load of the page right after
    the start can leave the first one's storage opening unanswered in WebKit for the rest of the
    run, so the first load is let finish (the interface mounts once its key store is read)."""
    wait_until(lambda: session.execute("return document.getElementById('root')?.childElementCount > 0"),
               timeout, "the interface to mount")
    session.execute("history.pushState({}, '', arguments[0]); dispatchEvent(new PopStateEvent('popstate'));",
                    path)


def port_open(port, host="127.0.0.1"):
    with socket.socket() as s:
        s.settimeout(0.5)
        return s.connect_ex((host, port)) == 0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def pid_alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):  # gone, or going while read
        return False


def children_of(pid):
    try:
        with open(f"/proc/{pid}/task/{pid}/children") as f:
            return [int(p) for p in f.read().split()]
    except (FileNotFoundError, ProcessLookupError):  # gone, or going while read
        return []


def cmdline(pid):
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as f:
            return f.read().split(b"\0")
    except (FileNotFoundError, ProcessLookupError):  # gone, or going while read
        return []


def dist_title():
    html = (DIST / "index.html").read_text(encoding="utf-8")
    match = re.search(r"<title>(.*?)</title>", html, re.S)
    return match.group(1).strip() if match else ""


class Lines:
    """Collects a stream's lines on a thread, so the program never blocks on a full pipe."""

    def __init__(self, stream):
        self.lines = []
        self._lock = threading.Lock()
        self._thread = threading.Thread(target=self._read, args=(stream,), daemon=True)
        self._thread.start()

    def _read(self, stream):
        for raw in stream:
            with self._lock:
                self.lines.append(raw.decode("utf-8", "replace").rstrip("\n"))

    def snapshot(self):
        with self._lock:
            return list(self.lines)

    def join(self, timeout=5):
        self._thread.join(timeout)

    def plo(self):
        return [line for line in self.snapshot() if line.startswith("[plo] ")]


class Shell:
    """One run of a build of the program, with its own inspector port and WebDriver."""

    def __init__(self, exe, env):
        self.exe = exe
        self.env = env
        self.proc = None
        self.driver = None
        self.session = None

    def start(self, automation=True):
        env = dict(self.env)
        args = [str(self.exe)]
        if automation:
            self.inspector_port = free_port()
            env["WEBKIT_INSPECTOR_SERVER"] = f"127.0.0.1:{self.inspector_port}"
            args.append("--automation")
        self.proc = subprocess.Popen(args, env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE, start_new_session=True)
        self.stdout = Lines(self.proc.stdout)
        self.stderr = Lines(self.proc.stderr)
        return self

    def connect(self, timeout=30):
        """A WebDriver session on the running program; waits for the page's load to finish."""
        driver_port = free_port()
        self.driver = subprocess.Popen(
            ["WebKitWebDriver", f"--port={driver_port}", f"--target=127.0.0.1:{self.inspector_port}"],
            env=self.env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.driver_base = f"http://127.0.0.1:{driver_port}"
        wait_until(lambda: port_open(driver_port), 10, "the WebDriver to listen")
        return self.new_session(timeout)

    def new_session(self, timeout=30):
        """A session of the running driver: a page whose web process ended left the last one
        unusable, and the driver holds one at a time. Waits for the page's load to finish."""
        if self.session:
            self.session.delete()

        def try_session():
            try:
                return webdriver.new_session(self.driver_base, {}, timeout=timeout)
            except (OSError, webdriver.WebDriverError):
                assert self.proc.poll() is None, f"the program ended: {self.proc.returncode}"
                return None
        self.session = wait_until(try_session, timeout, "a WebDriver session", interval=0.3)
        self.session.set_script_timeout(round(20000 * TIME_SCALE))

        def loaded():
            try:
                return self.session.execute("return document.readyState") == "complete"
            except webdriver.WebDriverError:
                return False  # a document being replaced answers no script
        wait_until(loaded, timeout, "the page to load")
        return self.session

    def window_id(self, timeout=15):
        def find():
            out = subprocess.run([str(BIN_DIR / "x11-window"), "find", str(self.proc.pid)], env=self.env,
                                 capture_output=True, text=True)
            return out.stdout.split()[0] if out.returncode == 0 else None
        try:
            return wait_until(find, timeout, "the program's window")
        except AssertionError as error:
            # A window that never comes: say whether the program still runs and what it said.
            rc = self.proc.poll()
            state = "still runs" if rc is None else f"ended with {rc}"
            raise AssertionError(f"{error}; the program {state}, its standard error ending "
                                 f"{self.stderr.snapshot()[-5:]!r}") from None

    def window_info(self):
        import json
        out = subprocess.run([str(BIN_DIR / "x11-window"), "info", self.window_id()], env=self.env,
                             capture_output=True, text=True, check=True)
        return json.loads(out.stdout)

    def x11(self, *args):
        subprocess.run([str(BIN_DIR / "x11-window"), *args], env=self.env, check=True)

    def close_window(self):
        """What the title bar's close button does: WM_DELETE_WINDOW to the window."""
        self.x11("close", self.window_id())

    def backend_children(self):
        return [pid for pid in children_of(self.proc.pid) if b"uvicorn" in cmdline(pid)]

    def wait(self, timeout=30):
        timeout *= TIME_SCALE
        try:
            rc = self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"the program did not end within {timeout}s") from None
        self.stdout.join()
        self.stderr.join()
        return rc

    def stop(self):
        if self.driver and self.driver.poll() is None:
            self.driver.kill()
            self.driver.wait()
        if self.proc and self.proc.poll() is None:
            for pid in self.backend_children():
                os.kill(pid, signal.SIGKILL)
            self.proc.kill()
            self.proc.wait()


@pytest.fixture
def display():
    xvfb, name = start_xvfb()
    yield name
    stop_xvfb(xvfb)


@pytest.fixture
def home(tmp_path):
    """A private home with its own XDG folders: the profile lands here, not in the user's."""
    dirs = {name: tmp_path / name for name in ("home", "data", "cache", "config", "runtime")}
    for path in dirs.values():
        path.mkdir(mode=0o700)
    return dirs


@pytest.fixture
def env(display, home):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "WAYLAND", "WEBKIT_", "DBUS_"))}
    env.update(DISPLAY=display, HOME=str(home["home"]), XDG_DATA_HOME=str(home["data"]),
               XDG_CACHE_HOME=str(home["cache"]), XDG_CONFIG_HOME=str(home["config"]),
               XDG_RUNTIME_DIR=str(home["runtime"]), WEBKIT_DISABLE_COMPOSITING_MODE="1",
               GDK_BACKEND="x11", NO_AT_BRIDGE="1",
               # No session bus here (the keyring cases bring their own): GSettings in memory, so
               # that dconf does not try to start one and warn about it.
               GSETTINGS_BACKEND="memory")
    return env


@pytest.fixture
def shells(env):
    """Starts builds of the program by executable name; every run is ended at teardown."""
    started = []

    def start(name="orvane-ai-e2e", automation=True, environment=None):
        shell = Shell(BIN_DIR / name, environment or env).start(automation)
        started.append(shell)
        return shell
    yield start
    for shell in started:
        shell.stop()


@pytest.fixture
def running_backend(env):
    """A stand-in backend started by hand before the program, as a user might have done."""
    assert not port_open(BACKEND_PORT), "port 7001 is taken: run the tests inside scripts/netns.sh"
    proc = subprocess.Popen([PYTHON, "-m", "uvicorn", "main:app", "--host", "127.0.0.1", "--port",
                             str(BACKEND_PORT)], cwd=FIXTURE_BACKEND, env=env, stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: port_open(BACKEND_PORT), 15, "the stand-in backend")
    yield proc
    proc.terminate()
    proc.wait(10)


@pytest.fixture(autouse=True)
def port_7001_is_free():
    assert not port_open(BACKEND_PORT), "port 7001 is taken: run the tests inside scripts/netns.sh"
    yield


@pytest.fixture
def stand_in(env):
    """The repository's stand-in backend with its test control, started before the program."""
    assert not port_open(BACKEND_PORT), "port 7001 is taken: run the tests inside scripts/netns.sh"
    proc = subprocess.Popen([PYTHON, "server.py", "--test-control", "--host", "127.0.0.1", "--port",
                             str(BACKEND_PORT)], cwd=STAND_IN, env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: port_open(BACKEND_PORT), 15, "the stand-in backend")
    yield
    proc.terminate()
    proc.wait(10)


@pytest.fixture
def downloads(home):
    """A download folder of the test's own, named in the private home's user-dirs.dirs (not made:
    the program makes it when it saves the first file)."""
    folder = home["home"] / "saved here"
    (home["config"] / "user-dirs.dirs").write_text(f'XDG_DOWNLOAD_DIR="{folder}"\n')
    return folder


@pytest.fixture
def platform(tmp_path, env):
    """The repository's stand-in platform service in development mode (the SMS code in its answer,
    test control), on a database of the test's own; orders are paid only through the test control."""
    port = 7002
    assert not port_open(port), "port 7002 is taken: run the tests inside scripts/netns.sh"
    proc = subprocess.Popen([PYTHON, str(HERE.parents[2] / "services" / "platform" / "server.py"), "--dev",
                             "--auto-pay", "0", "--db", str(tmp_path / "platform.db"), "--port", str(port)], env=env,
                            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_until(lambda: port_open(port), 15, "the stand-in platform service")
    yield proc
    proc.terminate()
    proc.wait(10)


@pytest.fixture
def desktop(env, home):
    """A private session bus with an unlocked keyring daemon on it (the desktop's Secret Service)."""
    from keyring_page import Desktop  # it imports this module

    running = Desktop(env, home["runtime"])
    yield running
    running.stop()


@pytest.fixture
def no_handlers(tmp_path):
    """The system's shared data without its applications: a desktop with no handler for folders
    or web addresses, whatever this machine has installed (its browser among them)."""
    share = tmp_path / "share"
    share.mkdir()
    for entry in Path("/usr/share").iterdir():
        if entry.name != "applications":
            (share / entry.name).symlink_to(entry)
    return {"XDG_DATA_DIRS": str(share)}


def set_default_applications(home, apps):
    """Desktop entries of the private home, each the desktop's default for its kinds:
    {name: (program, kinds)}; each program is given one address."""
    folder = home["data"] / "applications"
    folder.mkdir(exist_ok=True)
    defaults = []
    for name, (program, kinds) in apps.items():
        (folder / f"{name}.desktop").write_text(
            f"[Desktop Entry]\nType=Application\nName={name}\nNoDisplay=true\nExec={program} %u\n"
            f"MimeType={''.join(kind + ';' for kind in kinds)}\n")
        defaults += [f"{kind}={name}.desktop\n" for kind in kinds]
    (home["config"] / "mimeapps.list").write_text("[Default Applications]\n" + "".join(defaults))


def log_lines(log):
    return log.read_text().splitlines() if log.exists() else []


@pytest.fixture
def opened(home, tmp_path):
    """The desktop's default handler for http, https and folders: a script that writes each address
    it is given on a line of its own."""
    log = tmp_path / "opened.txt"
    recorder = tmp_path / "record-address"
    recorder.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{log}"\n')
    recorder.chmod(0o755)
    set_default_applications(home, {"orvane-test-recorder": (
        recorder, ["x-scheme-handler/http", "x-scheme-handler/https", "inode/directory"])})
    return lambda: log_lines(log)


class StandInBrowser:
    """What the stand-in browser was given: each address in order (a local file's path, as GIO
    gives it), and of each local file the content and the modes of the file and its folder as
    they were when it was handed over."""

    def __init__(self, folder):
        self.folder = folder
        self.log = folder / "opened.txt"
        self.edited_log = folder / "edited.txt"

    def opened(self):
        return log_lines(self.log)

    def edited(self):
        return log_lines(self.edited_log)

    def file(self, address):
        """(content, file mode, folder mode) of a handed file."""
        kept = self.folder / "kept" / str(self.opened().index(address))
        mode, folder_mode = (kept.parent / f"{kept.name}.mode").read_text().split()
        return kept.read_bytes(), mode, folder_mode


STAND_IN_BROWSER = """#!/usr/bin/python3
import os, shutil, sys, urllib.parse
address = sys.argv[1]
folder = os.path.dirname(os.path.abspath(__file__))
log = os.path.join(folder, "opened.txt")
n = len(open(log).read().splitlines()) if os.path.exists(log) else 0
# GIO gives a local file's path rather than its file:// address.
path = urllib.parse.unquote(urllib.parse.urlsplit(address).path) if address.startswith("file://") else address
if path.startswith("/"):
    kept = os.path.join(folder, "kept", str(n))
    shutil.copyfile(path, kept)
    with open(kept + ".mode", "w") as f:
        f.write(f"{os.stat(path).st_mode & 0o777:o} {os.stat(os.path.dirname(path)).st_mode & 0o777:o}")
with open(log, "a") as f:
    f.write(address + "\\n")
"""


@pytest.fixture
def browser(home, tmp_path):
    """The desktop's web browser: a stand-in set for http and https addresses only, which keeps
    what it is given (StandInBrowser). HTML files are the default of another program, an editor
    that writes down what it gets: a page for the browser must never go there."""
    folder = tmp_path / "browser"
    (folder / "kept").mkdir(parents=True)
    program = folder / "stand-in-browser"
    program.write_text(STAND_IN_BROWSER)
    program.chmod(0o755)
    editor = folder / "editor"
    editor.write_text(f'#!/bin/sh\nprintf "%s\\n" "$1" >> "{folder / "edited.txt"}"\n')
    editor.chmod(0o755)
    set_default_applications(home, {
        "orvane-test-browser": (program, ["x-scheme-handler/http", "x-scheme-handler/https"]),
        "orvane-test-editor": (editor, ["text/html"])})
    return StandInBrowser(folder)
