"""Streaming without jank: the generator page while the stand-in streams its "stream-bench"
scenario (four options of about 60 KB, 3,000 chunks of 80 characters) at 100 and 200 chunks/s
and as fast as the socket takes them. Not a test: it prints figures and budgets, fails nothing.

Two programs: Debian's Chromium (through Playwright, stream_chromium.mjs) on the interface served
over loopback by the asset server, and the real program (the bench build) through WebKitWebDriver,
with compositing off by the environment and as shipped (choosing compositing itself). All under one Xvfb, against one backend: services/backend's main:app wrapped by
stream_backend.py, which knows the wall-clock times of the first and last chunk it sent.

Per run: the longest main-thread task and the share of the stream (first chunk sent to the last
code on screen) spent in tasks over 50 ms, from Chromium's longtask entries; in both programs
also from gaps between animation frames over 50 ms (WebKit has no longtask entries); and the time
from the backend's last chunk to the frame in which the preview has the selected option's last
code. Also the documents given to the preview and to the miniatures, and the CPU time used from
the start to the last code on screen: by the page's processes ("cpu page": Chromium's renderers,
WebKit's web process) and by the rest (Chromium's GPU and browser processes, the program's UI
process). The CPU figures hold up on a busy machine where the times and gaps do not.
Budgets: no task over 50 ms; the last code on screen within 250 ms of the last chunk.
Run inside scripts/netns.sh: it takes 127.0.0.1:7001.

    --runs N              runs per rate (medians); STREAM_RATES=200/s,unlimited picks rates
    --programs chromium   some of the programs (chromium, program, shipped)
    --trace DIR           Chromium only, one run per rate, each recorded as a performance trace
                          (DIR/<rate>.json, with CPU samples) to open in a trace viewer
STREAM_DUMP=file.json keeps every run's raw figures."""
import argparse
import json
import os
import signal
import statistics
import subprocess
import sys
import tempfile
import time
import urllib.request
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(ROOT / "shell" / "tests" / "e2e"))
sys.path.insert(0, str(ROOT / "services" / "backend"))
import webdriver  # noqa: E402
from scenarios import stream_bench_code  # noqa: E402
from benchlib import cpu_ms, descendants, display_env, free_port, home_env, port_open, wait_for  # noqa: E402
from xvfb_display import start_xvfb  # noqa: E402

BACKEND = "http://127.0.0.1:7001"
RATES = [("100/s", 40), ("200/s", 20), ("unlimited", 0)]  # one chunk of each of 4 options per round
if os.environ.get("STREAM_RATES"):  # e.g. STREAM_RATES=unlimited for a quick look
    RATES = [r for r in RATES if r[0] in os.environ["STREAM_RATES"].split(",")]
SETTING = {"isTermOfServiceAccepted": True, "numVariants": 4, "openAiApiKey": "sk-bench"}
# The length of the selected (first) option's whole code: the probe's sign that it is on screen.
EXPECT_LENGTH = len(stream_bench_code(0))
TASK_BUDGET_MS = 50
SCREEN_BUDGET_MS = 250





def call(method, path, body=None):
    data = None if body is None else json.dumps(body).encode()
    req = urllib.request.Request(BACKEND + path, data=data, method=method,
                                 headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(req, timeout=30) as r:
        return json.loads(r.read() or b"null")



def blocked(spans, start, end):
    """(longest, summed overlap with [start, end]) of (start, duration) spans."""
    longest, total = 0.0, 0.0
    for at, duration in spans:
        overlap = min(end, at + duration) - max(start, at)
        if overlap > 0:
            longest = max(longest, duration)
            total += overlap
    return longest, total


def figures(result):
    probe, chunks = result["probe"], result["chunks"]
    start, end = chunks["firstMs"], probe["doneAt"]
    window = max(end - start, 1e-9)
    out = {"chunks": chunks["count"], "stream ms": window, "to screen ms": end - chunks["lastMs"]}
    cpu = result.get("cpu") or {}
    if cpu:
        out["cpu page"] = cpu.get("renderer", cpu.get("web", 0))
        out["cpu rest"] = sum(v for k, v in cpu.items() if k not in ("renderer", "web"))
    if probe.get("loads"):
        out["preview loads"], out["miniature loads"] = probe["loads"]["preview"], probe["loads"]["miniature"]
    gap_longest, gap_total = blocked(probe["gaps"], start, end)
    out["gap max ms"], out["gap share"] = gap_longest, gap_total / window
    if probe["hasLongTask"]:
        task_longest, task_total = blocked(probe["tasks"], start, end)
        out["task max ms"], out["task share"] = task_longest, task_total / window
    return out


def run_chromium(bin_dir, env, runs, trace_dir=None):
    port = free_port()
    server = subprocess.Popen([str(bin_dir / "orvane-asset-server"), "--port", str(port)],
                              stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: port_open(port), 10, "the asset server")
        with tempfile.NamedTemporaryFile("w", suffix=".json") as config:
            json.dump({"url": f"http://127.0.0.1:{port}/tools/pictoloom", "backend": BACKEND, "setting": SETTING,
                       "frontendPackage": str(ROOT / "frontend" / "package.json"), "traceDir": trace_dir,
                       "expectLength": EXPECT_LENGTH,
                       "runs": [{"rate": name, "delayMs": delay} for name, delay in RATES for _ in range(runs)]},
                      config)
            config.flush()
            out = subprocess.run(["node", str(HERE / "stream_chromium.mjs"), config.name], env=env,
                                 capture_output=True, text=True, timeout=900)
        if out.returncode != 0:
            raise RuntimeError("chromium run failed:\n" + out.stderr[-2000:])
        return [json.loads(line) for line in out.stdout.splitlines() if line.startswith("{")]
    finally:
        server.terminate()
        server.wait()


def cpu_of(pid):
    """CPU ms so far of the program ("ui") and of WebKit's web process ("web")."""
    out = {"ui": cpu_ms(pid), "web": 0.0}
    for child in descendants(pid):
        try:
            with open(f"/proc/{child}/comm") as f:
                name = f.read().strip()
        except OSError:
            continue
        if name.startswith("WebKitWebProces"):
            out["web"] += cpu_ms(child)
    return out


def run_webkit(bin_dir, env, runs, shipped=False):
    with tempfile.TemporaryDirectory() as home:
        env = home_env(env, home)
        if shipped:  # the program chooses compositing itself
            env.pop("WEBKIT_DISABLE_COMPOSITING_MODE", None)
        inspector = free_port()
        program = subprocess.Popen([str(bin_dir / "orvane-ai-bench"), "--automation"],
                                   env=dict(env, WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{inspector}"),
                                   stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                   start_new_session=True)
        driver_port = free_port()
        driver = subprocess.Popen(["WebKitWebDriver", f"--port={driver_port}", f"--target=127.0.0.1:{inspector}"],
                                  env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        base = f"http://127.0.0.1:{driver_port}"
        try:
            wait_for(lambda: port_open(driver_port), 10, "the WebDriver")

            def session():
                try:
                    return webdriver.new_session(base, {}, timeout=30)
                except (OSError, webdriver.WebDriverError):
                    return None
            s = wait_for(session, 60, "a WebDriver session", interval=0.3)
            s.set_script_timeout(30000)
            url = "orvane://localhost/tools/pictoloom"
            s.navigate(url)
            s.execute("localStorage.setItem('setting', arguments[0])", json.dumps(SETTING))
            probe = f"window.__streamExpectLength = {EXPECT_LENGTH};\n" + (HERE / "stream_probe.js").read_text()
            start = (HERE / "stream_start.js").read_text()
            results = []
            for name, delay in RATES:
                for _ in range(runs):
                    call("POST", "/__test__/scenario", {"preset": "stream-bench", "delayMs": delay})
                    call("POST", "/__bench__/reset")
                    s.navigate(url)
                    wait_for(lambda: s.execute("return !!document.querySelector('[data-testid=generator-page]')"), 30,
                             "the generator page")
                    s.execute("eval(arguments[0])", probe)
                    cpu_before = cpu_of(program.pid)
                    started = s.execute("return eval(arguments[0])", start)
                    if started != "started":
                        raise RuntimeError(started)
                    wait_for(lambda: s.execute("return window.__streamProbe.doneAt !== null"), 180,
                             "the last code on screen", interval=0.25)
                    cpu = {k: v - cpu_before.get(k, 0) for k, v in cpu_of(program.pid).items()}
                    time.sleep(0.6)
                    results.append({"rate": name, "delayMs": delay, "cpu": cpu,
                                    "probe": s.execute("return window.__streamProbe"),
                                    "chunks": call("GET", "/__bench__/chunks")})
            s.delete()
            return results
        finally:
            driver.kill()
            driver.wait()
            if program.poll() is None:
                program.send_signal(signal.SIGTERM)
                try:
                    program.wait(30)
                except subprocess.TimeoutExpired:
                    program.kill()
                    program.wait()


def report(label, results):
    print(f"\n{label}")
    print(f"{'rate':<10} {'chunks':>6} {'stream ms':>10} {'task max':>9} {'task share':>11} {'gap max':>8} "
          f"{'gap share':>10} {'to screen':>10} {'loads p/m':>10} {'cpu page':>9} {'cpu rest':>9}  budgets")
    for name, _ in RATES:
        rows = [figures(r) for r in results if r["rate"] == name]
        if not rows:
            continue

        def med(key):
            values = [row[key] for row in rows if key in row]
            return statistics.median(values) if values else None

        def cell(key, width, percent=False):
            value = med(key)
            if value is None:
                return f"{'n/a':>{width}}"
            return f"{value * 100:>{width - 1}.1f}%" if percent else f"{value:>{width}.0f}"
        longest = med("task max ms") if med("task max ms") is not None else med("gap max ms")
        verdicts = ["tasks " + ("within" if longest <= TASK_BUDGET_MS else "over"),
                    "screen " + ("within" if med("to screen ms") <= SCREEN_BUDGET_MS else "over")]
        print(f"{name:<10} {med('chunks'):>6.0f} {cell('stream ms', 10)} {cell('task max ms', 9)} "
              f"{cell('task share', 11, True)} {cell('gap max ms', 8)} {cell('gap share', 10, True)} "
              f"{cell('to screen ms', 10)} {cell('preview loads', 4)}/{cell('miniature loads', 5).strip():<5} "
              f"{cell('cpu page', 9)} {cell('cpu rest', 9)}  "
              f"{', '.join(verdicts)}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--bin-dir", default=str(ROOT / "build" / "shell"))
    parser.add_argument("--runs", type=int, default=1)
    parser.add_argument("--programs", default="chromium,program,shipped",
                        help="which of chromium, program (compositing off) and shipped (as shipped) to run")
    parser.add_argument("--trace", metavar="DIR", help="Chromium only, one run per rate, each traced into DIR")
    args = parser.parse_args()
    bin_dir = Path(args.bin_dir)
    if port_open(7001):
        sys.exit("stream bench: 127.0.0.1:7001 is taken; run inside scripts/netns.sh")

    xvfb, display = start_xvfb()
    env = display_env(display)
    backend = subprocess.Popen(["/usr/bin/python3", "-m", "uvicorn", "stream_backend:app", "--app-dir", str(HERE),
                                "--host", "127.0.0.1", "--port", "7001"], env=env,
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        wait_for(lambda: port_open(7001), 30, "the bench backend")
        if args.trace:
            Path(args.trace).mkdir(parents=True, exist_ok=True)
            chromium, webkit, shipped = run_chromium(bin_dir, env, 1, str(Path(args.trace).resolve())), None, None
        else:
            programs = args.programs.split(",")
            chromium = run_chromium(bin_dir, env, args.runs) if "chromium" in programs else None
            webkit = run_webkit(bin_dir, env, args.runs) if "program" in programs else None
            shipped = run_webkit(bin_dir, env, args.runs, shipped=True) if "shipped" in programs else None
    finally:
        backend.terminate()
        backend.wait()
        xvfb.terminate()
        xvfb.wait()
    print(f"\nstreaming: 4 options x 60 KB in 80-character chunks, medians of {args.runs} run(s) per rate; "
          f"ms, shares of the stream (first chunk sent to last code on screen); budgets: tasks <= "
          f"{TASK_BUDGET_MS} ms, last code on screen <= {SCREEN_BUDGET_MS} ms after the last chunk")
    if os.environ.get("STREAM_DUMP"):
        Path(os.environ["STREAM_DUMP"]).write_text(json.dumps({"chromium": chromium, "webkit": webkit,
                                                               "shipped": shipped}))
    if chromium is not None:
        report("Chromium (Playwright), interface over loopback", chromium)
    if webkit is not None:
        report("the program (WebKitGTK, WebDriver), compositing off: no longtask entries, gaps between frames only",
               webkit)
    if shipped is not None:
        report("the program as shipped (it chooses compositing itself)", shipped)


if __name__ == "__main__":
    main()
