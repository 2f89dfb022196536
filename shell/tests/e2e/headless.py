"""`make run` without a display: the program under a private Xvfb (the first free display, or the
one given with --display), a screenshot once the page has loaded (through a WebDriver session
attached to the running program), then it keeps running until Ctrl-C, SIGTERM or SIGHUP, or ends
after the screenshot with --once. Ends the program with SIGTERM, which stops its backend as
closing the window would; then the WebDriver and Xvfb."""
import argparse
import ctypes
import os
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import webdriver  # noqa: E402

PR_SET_PDEATHSIG = 1
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Interrupted(Exception):
    pass


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def _die_with_parent():
    # Runs in the child before exec: should this script be killed outright, the kernel sends
    # SIGTERM to what it started instead of leaving it behind.
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, int(signal.SIGTERM))


def start(args, **kwargs):
    return subprocess.Popen(args, start_new_session=True, preexec_fn=_die_with_parent, **kwargs)


def start_xvfb(display):
    read_fd, write_fd = os.pipe()
    args = ["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-screen", "0", "1920x1200x24"]
    if display:
        args.insert(1, display)
    xvfb = start(args, pass_fds=(write_fd,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        xvfb.wait()
        raise SystemExit(f"run: Xvfb could not start on {display}; is that display taken?" if display
                         else "run: Xvfb could not start")
    return xvfb, ":" + number


def stop(proc, timeout):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            return proc.wait(timeout)
        except subprocess.TimeoutExpired:
            proc.kill()
    return proc.wait()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--display", help="an X display number such as :7 (default: the first free one)")
    parser.add_argument("--once", action="store_true")
    args = parser.parse_args()
    display = args.display
    if display and not display.startswith(":"):
        display = ":" + display

    def on_stop(*_):
        # Once: the clean-up below must not be cut short by a second signal.
        for signum in STOP_SIGNALS:
            signal.signal(signum, signal.SIG_IGN)
        raise Interrupted()
    for signum in STOP_SIGNALS:
        signal.signal(signum, on_stop)

    xvfb = program = driver = None
    rc = 0
    try:
        xvfb, display = start_xvfb(display)
        how = "given by RUN_DISPLAY" if args.display else "the first free one; RUN_DISPLAY chooses another"
        print(f"run: no display; running under Xvfb {display} ({how})", flush=True)
        inspector, driver_port = free_port(), free_port()
        # Settings in memory: a display of our own has no desktop session whose settings to share.
        env = dict(os.environ, DISPLAY=display, WEBKIT_DISABLE_COMPOSITING_MODE="1", GDK_BACKEND="x11",
                   GSETTINGS_BACKEND="memory")
        env.pop("WAYLAND_DISPLAY", None)
        program = start([args.program, "--automation"], stdin=subprocess.DEVNULL,
                        env=dict(env, WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{inspector}"))
        driver = start(["WebKitWebDriver", f"--port={driver_port}", f"--target=127.0.0.1:{inspector}"],
                       env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

        session, deadline = None, time.monotonic() + 60
        while session is None and program.poll() is None:
            try:
                session = webdriver.new_session(f"http://127.0.0.1:{driver_port}", {}, timeout=30)
            except (OSError, webdriver.WebDriverError):
                if time.monotonic() > deadline:
                    raise SystemExit("run: the program did not accept a WebDriver session")
                time.sleep(0.3)
        while session and session.execute("return document.readyState") != "complete":
            time.sleep(0.1)
        if session:
            time.sleep(1.0)  # let the first frame of the interface paint
            # The X window itself, as the user would see it (WebDriver's snapshot of a page
            # without compositing does not return).
            window = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(program.pid)],
                                    env=env, capture_output=True, text=True).stdout.split()
            if not window:
                raise SystemExit("run: the program's window was not found")
            Path(args.screenshot).parent.mkdir(parents=True, exist_ok=True)
            subprocess.run(["import", "-window", window[-1], args.screenshot], env=env, check=True)
            print(f"run: page loaded; screenshot saved to {args.screenshot}", flush=True)
            if not args.once:
                print("run: the program keeps running; press Ctrl-C to end it", flush=True)
                program.wait()
    except Interrupted:
        pass
    finally:
        for signum in STOP_SIGNALS:
            signal.signal(signum, signal.SIG_IGN)
        # The driver, then the program (it stops its backend), then the display it needs until then.
        if driver:
            stop(driver, 10)
        if program:
            rc = max(stop(program, 30), 0)
        if xvfb:
            stop(xvfb, 10)
    sys.exit(rc)


if __name__ == "__main__":
    main()
