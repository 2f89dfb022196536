"""Start-up of the shell against a fair bare WebKitGTK window and Debian's Chromium in app mode,
the script budget of each route, and where the backend launch spends its time. Not a test:
it prints figures and budgets and fails nothing.

Programs, each on a fresh home (a first start, empty profile), run in interleaved rounds so a
busy machine slows them alike; ratios are medians of the per-round ratios:
- shell: the bench build of the program (the shipped one plus the probe lines below), with the
  backend already listening; once with compositing off by the environment (as the bare window),
  once as shipped, where it chooses compositing itself;
- bare window: shell/bench/bare_window.cpp, the same embedded files over the same kind of
  custom scheme with the interface's scripts running, and nothing else of the shell;
- Chromium: /usr/bin/chromium --app on the same files over loopback (served from memory by this
  script, with the same probe put at the head of each page).
Times run from just before the spawn to the page's load event ("load"), to #root having its
first element ("root") and to the first contentful paint ("fcp"). Memory: peak RSS (VmHWM),
sampled every 20-50 ms, of the program's own process ("ui") and of its helper processes ("web":
WebKit's web and network processes; Chromium's renderer, GPU and utility processes).
Run inside scripts/netns.sh: it takes 127.0.0.1:7001."""
import argparse
import http.server
import os
import re
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
from pathlib import Path

from benchlib import descendants, display_env, free_port, home_env, port_open, status, wait_for

ROOT = Path(__file__).resolve().parents[2]
HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(ROOT / "shell" / "tests" / "e2e"))
from xvfb_display import start_xvfb  # noqa: E402

SETTLE = 1.0  # seconds a page runs after its milestones before the program is ended
BUDGET = 1.05  # start-up and memory of the shell against the fair bare window
PAINT_GOAL = 0.85  # the shell's first paint against Chromium's
MEMORY_GOAL = 0.60  # the shell's total peak memory against Chromium's
SCRIPT_BUDGET_KB = 150  # per route
# The shell twice: as shipped (it chooses compositing itself) and with compositing off by the
# environment, as the bare window and the tests run.
SHELLS = {"shell, as shipped": True, "shell": False}
ROUTES = ["/", "/tools/pictoloom", "/settings", "/profile", "/help"]

CHROMIUM_PROBE = re.sub(r"window\.webkit\.messageHandlers\.orvaneBench\.postMessage\(", "navigator.sendBeacon('/__bench__/probe', ",
                        re.search(r'R"js\((.*?)\)js"', (ROOT / "shell/src/app/LoadReport.h").read_text(), re.S).group(1))







class Milestones:
    """The probe's lines, from the program's output or from the loopback server."""

    def __init__(self):
        self.marks = {}
        self.lock = threading.Lock()

    def add(self, name, epoch_ms):
        with self.lock:
            self.marks.setdefault(name, epoch_ms)

    def complete(self):
        with self.lock:
            return all(k in self.marks for k in ("load", "root", "fcp"))


class LoopbackServer:
    """The embedded files from memory (read once from the asset server), with the probe put at
    the head of every page; records the probe's beacons and the paths asked for."""

    def __init__(self, bin_dir):
        self.files = {}
        port = free_port()
        server = subprocess.Popen([str(bin_dir / "orvane-asset-server"), "--port", str(port)],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            wait_for(lambda: port_open(port), 10, "the asset server", interval=0.02)
            dist = ROOT / "frontend" / "dist"
            for path in dist.rglob("*"):
                if path.is_file():
                    key = "/" + path.relative_to(dist).as_posix()
                    with urllib.request.urlopen(f"http://127.0.0.1:{port}{key}") as r:
                        self.files[key] = (r.headers["Content-Type"], r.read())
        finally:
            server.terminate()
            server.wait()
        self.milestones = Milestones()
        self.requested = []
        outer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0)).decode()
                name, _, value = body.partition(" ")
                outer.milestones.add(name, float(value or 0))
                self.send_response(204)
                self.send_header("Content-Length", "0")
                self.end_headers()

            def do_GET(self):
                path = self.path.split("?")[0].split("#")[0]
                outer.requested.append(path)
                found = outer.files.get(path) or outer.files.get(path + ".html") or outer.files["/index.html"]
                kind, body = found
                if kind.startswith("text/html"):
                    body = body.replace(b"<head>", b"<head><script>" + CHROMIUM_PROBE.encode() + b"</script>", 1)
                self.send_response(200)
                self.send_header("Content-Type", kind)
                self.send_header("Content-Length", str(len(body)))
                self.end_headers()
                self.wfile.write(body)

        self.httpd = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
        self.port = self.httpd.server_address[1]
        threading.Thread(target=self.httpd.serve_forever, daemon=True).start()

    def reset(self):
        self.milestones = Milestones()
        self.requested = []


def run_once(cmd, env, milestones_from_stdout=True, server=None, timeout=60):
    """One start: (times in ms since the spawn, ui MiB, web MiB, ended ok)."""
    peaks, names = {}, {}
    milestones = server.milestones if server else Milestones()

    def sample(root):
        for pid in [root] + descendants(root):
            name, hwm = status(pid)
            if name:
                names[pid] = name
                peaks[pid] = max(peaks.get(pid, 0), hwm)

    t0_wall = time.time() * 1000
    t0 = time.monotonic()
    proc = subprocess.Popen(cmd, env=env, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True,
                            start_new_session=True)
    loaded = []

    def read():
        for line in proc.stdout:
            parts = line.split()
            if parts[:1] == ["orvane-load-finished"] and not loaded:
                loaded.append((float(parts[1]) - t0) * 1000)
            elif parts[:1] == ["orvane-probe"] and len(parts) == 3 and milestones_from_stdout:
                milestones.add(parts[1], float(parts[2]))
    threading.Thread(target=read, daemon=True).start()
    deadline = t0 + timeout
    while not milestones.complete() and time.monotonic() < deadline and proc.poll() is None:
        sample(proc.pid)
        time.sleep(0.02)
    if not milestones.complete():
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        raise RuntimeError(f"{cmd[0]}: the page did not report load, root and paint ({milestones.marks})")
    end = time.monotonic() + SETTLE
    while time.monotonic() < end:
        sample(proc.pid)
        time.sleep(0.05)
    sample(proc.pid)
    proc.send_signal(signal.SIGTERM)
    try:
        proc.wait(30)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
    try:
        os.killpg(proc.pid, signal.SIGKILL)  # helpers that outlived it
    except ProcessLookupError:
        pass
    times = {k: v - t0_wall for k, v in milestones.marks.items()}
    if loaded:
        times["load"] = loaded[0]  # the webview's own LOAD_FINISHED, on the monotonic clock
    ui = peaks.get(proc.pid, 0) / 1024
    web = sum(v for p, v in peaks.items() if p != proc.pid and not names[p].startswith("python")) / 1024
    return times, ui, web



def chromium_cmd(home, url):
    return ["/usr/bin/chromium", f"--app={url}", f"--user-data-dir={home}/chromium", "--no-first-run",
            "--no-default-browser-check", "--no-sandbox", "--disable-gpu", "--password-store=basic",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--window-size=1440,900"]


def start_backend(env):
    proc = subprocess.Popen(["/usr/bin/python3", "-m", "uvicorn", "main:app", "--host", "127.0.0.1", "--port",
                             "7001"], cwd=ROOT / "services" / "backend", env=env, stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    while not port_open(7001):
        time.sleep(0.01)
    return proc


def stop(proc):
    proc.terminate()
    proc.wait()
    while port_open(7001):
        time.sleep(0.02)


def median_of(samples, key):
    values = [s[key] for s in samples if s.get(key) is not None]
    return statistics.median(values) if values else float("nan")


def verdict(value, goal):
    return "within" if value <= goal else "over"


def startup(bin_dir, base_env, runs, server):
    programs = {
        "shell, as shipped": lambda home: ([str(bin_dir / "orvane-ai-bench")], True),
        "shell": lambda home: ([str(bin_dir / "orvane-ai-bench")], True),
        "bare window": lambda home: ([str(bin_dir / "bare-window")], False),
        "chromium --app": lambda home: (chromium_cmd(home, f"http://127.0.0.1:{server.port}/"), False),
        "shell, launching the backend": lambda home: ([str(bin_dir / "orvane-ai-bench")], False),
        "shell, backend crashes at start": lambda home: ([str(bin_dir / "orvane-ai-bench-crash")], False),
    }
    results = {name: [] for name in programs}
    names = list(programs)
    for round_index in range(runs):
        order = names[round_index % len(names):] + names[:round_index % len(names)]
        for name in order:
            with tempfile.TemporaryDirectory() as home:
                env = home_env(base_env, home)
                if SHELLS.get(name):
                    env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
                if name == "shell, backend crashes at start":
                    env["ORVANE_E2E_FAULT"] = "crash"
                cmd, with_backend = programs[name](home)
                backend = start_backend(env) if with_backend else None
                chromium = name.startswith("chromium")
                if chromium:
                    server.reset()
                try:
                    times, ui, web = run_once(cmd, env, milestones_from_stdout=not chromium,
                                              server=server if chromium else None)
                finally:
                    if backend:
                        stop(backend)
                    while port_open(7001):  # a backend the shell launched and stopped
                        time.sleep(0.02)
                results[name].append(dict(times, ui=ui, web=web, total=ui + web))
        print(f"  round {round_index + 1}/{runs} done", file=sys.stderr)

    print(f"\nstart-up, medians of {runs} interleaved rounds (Xvfb, WEBKIT_DISABLE_COMPOSITING_MODE=1 but for "
          "the shell as shipped, Chromium --disable-gpu, fresh profile); ms from the spawn, MiB peak RSS")
    print(f"{'program':<34} {'load':>7} {'root':>7} {'fcp':>7} {'ui MiB':>8} {'web MiB':>8} {'total':>8}")
    for name, samples in results.items():
        print(f"{name:<34} " + " ".join(f"{median_of(samples, k):>7.0f}" for k in ("load", "root", "fcp")) + " " +
              " ".join(f"{median_of(samples, k):>8.1f}" for k in ("ui", "web", "total")))

    def ratios(a, b, key):
        pairs = [x[key] / y[key] for x, y in zip(results[a], results[b]) if y.get(key)]
        return statistics.median(pairs) if pairs else float("nan")

    print("\nratios, medians of the per-round ratios")
    print(f"{'pair':<44} {'load':>7} {'root':>7} {'fcp':>7} {'total MiB':>10}")
    pairs = [(a, b) for a in SHELLS for b in ("bare window", "chromium --app")] + [("bare window", "chromium --app")]
    for a, b in pairs:
        figures = {k: ratios(a, b, k) for k in ("load", "root", "fcp", "total")}
        print(f"{a + ' / ' + b:<44} " + " ".join(f"{figures[k]:>7.2f}" for k in ("load", "root", "fcp")) +
              f" {figures['total']:>10.2f}")

    def root_to_paint(name):
        return statistics.median(s["fcp"] - s["root"] for s in results[name])

    chromium_paint = root_to_paint("chromium --app")
    print("\ngoals (shell as shipped, and with compositing off)")
    print(f"{'figure':<58} {'now':>8} {'goal':>8}")
    for shell in SHELLS:
        rows = [(f"{shell} / bare window, {k}", ratios(shell, "bare window", k), BUDGET)
                for k in ("load", "root", "fcp", "total")]
        rows += [(f"{shell} / chromium --app, fcp", ratios(shell, "chromium --app", "fcp"), PAINT_GOAL),
                 (f"{shell} / chromium --app, total peak memory", ratios(shell, "chromium --app", "total"),
                  MEMORY_GOAL),
                 (f"{shell}, root to first paint ms (Chromium's)", root_to_paint(shell), chromium_paint)]
        for figure, now, goal in rows:
            print(f"{figure:<58} {now:>8.2f} {goal:>8.2f}  {verdict(now, goal)}")
    launch = [x["root"] - y["root"] for x, y in zip(results["shell, launching the backend"], results["shell"])]
    print(f"\nlaunching the backend adds {statistics.median(launch):.0f} ms to the root (median of the rounds' "
          "differences); a backend that crashes at start: root at "
          f"{median_of(results['shell, backend crashes at start'], 'root'):.0f} ms")


def compressed_sizes():
    """Key -> brotli bytes, from the generated table's comments."""
    table = ROOT / "build" / "shell" / "generated" / "orvane_assets.cpp"
    sizes = {}
    for match in re.finditer(r"^// (/\S+): (\d+) bytes, (\d+) compressed$", table.read_text(), re.M):
        sizes[match.group(1)] = int(match.group(3))
    return sizes


def script_budget(base_env, server):
    sizes = compressed_sizes()
    print(f"\nscript budget: the JavaScript and CSS each route loads, brotli as embedded (budget "
          f"{SCRIPT_BUDGET_KB} KB a route; Chromium --app, {SETTLE + 1:.0f} s after the page's milestones)")
    for route in ROUTES:
        with tempfile.TemporaryDirectory() as home:
            server.reset()
            run_once(chromium_cmd(home, f"http://127.0.0.1:{server.port}{route}"), home_env(base_env, home),
                     milestones_from_stdout=False, server=server)
            time.sleep(1)
        loaded = sorted({p for p in server.requested if p.endswith((".js", ".css")) and p in sizes})
        total = sum(sizes[p] for p in loaded) / 1000
        print(f"  {route:<18} {total:>7.1f} KB in {len(loaded):>2} files  {verdict(total, SCRIPT_BUDGET_KB)}")


def launch_cost(base_env, runs):
    """Where the backend's launch goes: interpreter start, the imports, and the first accept."""
    backend_dir = ROOT / "services" / "backend"

    def timed(args, until_port=False):
        t0 = time.monotonic()
        proc = subprocess.Popen(["/usr/bin/python3", *args], cwd=backend_dir, env=base_env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if until_port:
            while not port_open(7001):
                time.sleep(0.002)
            took = time.monotonic() - t0
            stop(proc)
            return took * 1000
        proc.wait()
        return (time.monotonic() - t0) * 1000

    rows = {"interpreter start (python3 -c pass)": [], "+ imports (uvicorn, main)": [],
            "+ first accept (uvicorn main:app)": []}
    for _ in range(runs):
        rows["interpreter start (python3 -c pass)"].append(timed(["-c", "pass"]))
        rows["+ imports (uvicorn, main)"].append(timed(["-c", "import uvicorn, main"]))
        rows["+ first accept (uvicorn main:app)"].append(
            timed(["-m", "uvicorn", "main:app", "--host", "127.0.0.1", "--port", "7001"], until_port=True))
    print(f"\nbackend launch, medians of {runs} (ms from the spawn; each row includes the ones above)")
    for name, values in rows.items():
        print(f"  {name:<40} {statistics.median(values):>7.0f}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", default=str(ROOT / "build" / "shell"))
    parser.add_argument("--runs", type=int, default=9)
    args = parser.parse_args()
    bin_dir = Path(args.bin_dir)
    if port_open(7001):
        sys.exit("bench: 127.0.0.1:7001 is taken; run inside scripts/netns.sh")

    xvfb, display = start_xvfb()
    base_env = display_env(display)
    server = LoopbackServer(bin_dir)
    try:
        startup(bin_dir, base_env, args.runs, server)
        script_budget(base_env, server)
        launch_cost(base_env, args.runs)
    finally:
        server.httpd.shutdown()
        xvfb.terminate()
        xvfb.wait()


if __name__ == "__main__":
    main()
