"""The run command: started without a display, then ended the ways a user ends it (Ctrl-C to the
terminal's process group, SIGTERM or SIGHUP to the script, SIGTERM to `make run`, a terminal
closed under it); nothing it started may be left, and the stand-ins' ports must be free again.

Needs the built program and a private network (scripts/test.sh runs it in scripts/netns.sh)."""
import json
import os
import random
import re
import signal
import socket
import subprocess
import threading
import time
import urllib.request
from pathlib import Path

import pytest

ROOT = Path(__file__).resolve().parents[2]
PROGRAM = ROOT / "build" / "shell" / "orvane-ai"
PORTS = (7001, 7002)


def port_open(port):
    with socket.socket() as s:
        s.settimeout(0.5)
        return s.connect_ex(("127.0.0.1", port)) == 0


def alive(pid):
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().rsplit(")", 1)[1].split()[0] != "Z"
    except (FileNotFoundError, ProcessLookupError):  # gone, or going while read
        return False


def descendants(pid):
    found, todo = [], [pid]
    while todo:
        parent = todo.pop()
        for task in Path(f"/proc/{parent}/task").glob("*"):
            try:
                kids = [int(p) for p in (task / "children").read_text().split()]
            except OSError:
                continue
            found += kids
            todo += kids
    return found


def command_of(pid):
    try:
        return Path(f"/proc/{pid}/cmdline").read_bytes().replace(b"\0", b" ").decode(errors="replace")
    except OSError:
        return "?"


def free_display():
    return next(n for n in range(97, 200) if not Path(f"/tmp/.X{n}-lock").exists())


class Output:
    def __init__(self, stream):
        self.text = ""
        self._lock = threading.Lock()
        threading.Thread(target=self._read, args=(stream,), daemon=True).start()

    def _read(self, stream):
        for line in stream:
            with self._lock:
                self.text += line.decode("utf-8", "replace")

    def wait_for(self, pattern, timeout):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with self._lock:
                match = re.search(pattern, self.text)
            if match:
                return match
            time.sleep(0.2)
        raise AssertionError(f"no {pattern!r} within {timeout}s in:\n{self.text}")


@pytest.fixture
def environment(tmp_path):
    assert PROGRAM.exists(), f"{PROGRAM} is missing: build it first (make build)"
    assert not any(map(port_open, PORTS)), "7001/7002 are taken: run this inside scripts/netns.sh"
    env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY", "RUN_DISPLAY")}
    for name in ("HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME"):
        (tmp_path / name).mkdir()
        env[name] = str(tmp_path / name)
    return env


# (what is started, the signal, sent to the process or to its whole group as a terminal does)
CASES = {
    "ctrl-c": (["bash", "scripts/run.sh"], signal.SIGINT, "group"),
    "sigterm": (["bash", "scripts/run.sh"], signal.SIGTERM, "process"),
    "sighup on a chosen display": (["bash", "scripts/run.sh"], signal.SIGHUP, "process"),
    "sigterm to make run": (["make", "-s", "run"], signal.SIGTERM, "process"),
    "a closed terminal under make run": (["make", "-s", "run"], signal.SIGHUP, "group"),
}


@pytest.mark.parametrize("case", CASES)
def test_a_stopped_run_leaves_no_process_and_frees_the_ports(environment, case):
    command, signum, target = CASES[case]
    display = free_display() if "display" in case else None
    if display:
        environment["RUN_DISPLAY"] = f":{display}"
    run = subprocess.Popen(command, cwd=ROOT, env=environment, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                           stderr=subprocess.STDOUT, start_new_session=True)
    out = Output(run.stdout)
    started = []
    try:
        shown = out.wait_for(r"running under Xvfb :(\d+)", 120)
        if display:
            assert shown.group(1) == str(display)
        out.wait_for(r"the window shows the page; screenshot saved", 90)
        started = descendants(run.pid)
        names = " | ".join(command_of(pid) for pid in started)
        for part in ("Xvfb", "orvane-ai", "uvicorn main:app", "server.py --dev"):
            assert part in names, f"{part} is not running: {names}"
        # The program as a person uses it: no automation (its view would show no file chooser).
        assert "--automation" not in names and "WebKitWebDriver" not in names, names
        # Development mode: the login dialog can show the code.
        request = urllib.request.Request("http://127.0.0.1:7002/api/auth/sms", method="POST",
                                         data=json.dumps({"phone": f"139{random.randrange(10**8):08d}"}).encode(),
                                         headers={"Content-Type": "application/json"})
        with urllib.request.urlopen(request, timeout=10) as answer:
            assert json.loads(answer.read()).get("dev_code")

        if target == "group":
            os.killpg(run.pid, signum)
        else:
            run.send_signal(signum)
        run.wait(60)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline and (any(map(alive, started)) or any(map(port_open, PORTS))):
            time.sleep(0.2)
        left = [command_of(pid) for pid in started if alive(pid)]
        assert not left, f"still running after {signum.name}: {left}\n{out.text}"
        assert not any(map(port_open, PORTS))
    finally:
        if run.poll() is None:
            os.killpg(run.pid, signal.SIGKILL)
            run.wait()
        for pid in started:
            if alive(pid):
                os.kill(pid, signal.SIGKILL)
