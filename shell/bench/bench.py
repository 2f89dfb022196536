"""Start-up time and peak memory of the shell against a bare WebKitGTK window.

Time: from just before the process is spawned (CLOCK_MONOTONIC, as time.monotonic()) to the
"orvane-load-finished <t>" line the bench builds print on their first WEBKIT_LOAD_FINISHED.
Memory: VmHWM of every process in the program's tree, sampled every 50 ms until it exits;
"web" is the WebKit helper processes (WebKitWebProcess, WebKitNetworkProcess, ...), the backend
child is left out. Each run gets a fresh home (a first start, empty profile).
Run inside scripts/netns.sh: it takes 127.0.0.1:7001."""
import argparse
import os
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
SETTLE = 1.0  # seconds the page runs after its load before the program is ended


def port_open(port):
    with socket.socket() as s:
        s.settimeout(0.3)
        return s.connect_ex(("127.0.0.1", port)) == 0


def descendants(pid):
    found, todo = [], [pid]
    while todo:
        p = todo.pop()
        try:
            with open(f"/proc/{p}/task/{p}/children") as f:
                kids = [int(k) for k in f.read().split()]
        except OSError:
            kids = []
        found.extend(kids)
        todo.extend(kids)
    return found


def status(pid):
    try:
        with open(f"/proc/{pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        return fields["Name"].strip(), int(fields.get("VmHWM", "0 kB").split()[0])
    except (OSError, KeyError, ValueError):
        return None, 0


def run_once(cmd, env):
    peaks, names = {}, {}

    def sample(root):
        for pid in [root] + descendants(root):
            name, hwm = status(pid)
            if name:
                names[pid] = name
                peaks[pid] = max(peaks.get(pid, 0), hwm)

    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            start_new_session=True)
    marks = []

    def read():
        for line in proc.stdout:
            if line.startswith("orvane-load-finished ") and not marks:
                marks.append(float(line.split()[1]))
    reader = threading.Thread(target=read, daemon=True)
    reader.start()
    deadline = t0 + 60
    while not marks and time.monotonic() < deadline and proc.poll() is None:
        sample(proc.pid)
        time.sleep(0.02)
    loaded = marks[0] if marks else None
    if loaded is None:
        proc.kill()
        raise RuntimeError(f"{cmd[0]}: no load-finished line")
    end = time.monotonic() + SETTLE
    while time.monotonic() < end:
        sample(proc.pid)
        time.sleep(0.05)
    sample(proc.pid)
    proc.send_signal(signal.SIGTERM)
    proc.wait(30)
    shell = peaks.get(proc.pid, 0)
    web = sum(v for p, v in peaks.items() if p != proc.pid and names[p].startswith("WebKit"))
    return (loaded - t0) * 1000, shell / 1024, web / 1024


def start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-screen", "0",
                             "1920x1200x24"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        return xvfb, ":" + f.readline().strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", default=str(ROOT / "build" / "shell"))
    parser.add_argument("--runs", type=int, default=5)
    args = parser.parse_args()
    bin_dir = Path(args.bin_dir)
    if port_open(7001):
        sys.exit("bench: 127.0.0.1:7001 is taken; run inside scripts/netns.sh")

    xvfb, display = start_xvfb()
    base_env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "WAYLAND", "WEBKIT_"))}
    base_env.update(DISPLAY=display, WEBKIT_DISABLE_COMPOSITING_MODE="1", GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    backend_dir = ROOT / "services" / "backend"
    if not (backend_dir / "main.py").exists():
        backend_dir = ROOT / "shell" / "tests" / "e2e" / "fixtures" / "backend"

    def with_backend(start):
        def prepare():
            proc = subprocess.Popen(["/usr/bin/python3", "-m", "uvicorn", "main:app", "--host", "127.0.0.1",
                                     "--port", "7001"], cwd=backend_dir, stdout=subprocess.DEVNULL,
                                    stderr=subprocess.DEVNULL)
            while not port_open(7001):
                time.sleep(0.05)
            return proc
        return prepare if start else (lambda: None)

    rows = [
        ("shell, backend already up", [str(bin_dir / "orvane-ai-bench")], with_backend(True)),
        ("shell, launching backend", [str(bin_dir / "orvane-ai-bench")], with_backend(False)),
        ("bare WebKitGTK window", [str(bin_dir / "bare-window")], with_backend(False)),
    ]
    results = []
    try:
        for label, cmd, prepare in rows:
            samples = []
            for _ in range(args.runs):
                with tempfile.TemporaryDirectory() as home:
                    env = dict(base_env, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
                               XDG_CONFIG_HOME=f"{home}/config")
                    backend = prepare()
                    try:
                        samples.append(run_once(cmd, env))
                    finally:
                        if backend:
                            backend.terminate()
                            backend.wait()
                    while port_open(7001):
                        time.sleep(0.05)
            results.append((label, [statistics.median(col) for col in zip(*samples)]))
    finally:
        xvfb.terminate()
        xvfb.wait()

    print(f"\nmedians of {args.runs} runs (Xvfb, WEBKIT_DISABLE_COMPOSITING_MODE=1, fresh profile)")
    print(f"{'program':<28} {'start→load ms':>14} {'shell MiB':>10} {'web procs MiB':>14} {'total MiB':>10}")
    for label, (ms, shell, web) in results:
        print(f"{label:<28} {ms:>14.0f} {shell:>10.1f} {web:>14.1f} {shell + web:>10.1f}")


if __name__ == "__main__":
    main()
