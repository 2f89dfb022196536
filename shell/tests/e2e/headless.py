"""`make run` without a display: the program under a private Xvfb, a screenshot once the page has
loaded (through a WebDriver session attached to the running program), then it keeps running
until Ctrl-C, or ends after the screenshot with --once. Ends the program with SIGTERM, which
stops its backend as closing the window would."""
import argparse
import os
import signal
import socket
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import webdriver  # noqa: E402


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--program", required=True)
    parser.add_argument("--screenshot", required=True)
    parser.add_argument("--once", action="store_true")
    args = parser.parse_args()

    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-screen", "0",
                             "1920x1200x24"], pass_fds=(write_fd,), stderr=subprocess.DEVNULL,
                            start_new_session=True)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        display = ":" + f.readline().strip()
    inspector, driver_port = free_port(), free_port()
    env = dict(os.environ, DISPLAY=display, WEBKIT_DISABLE_COMPOSITING_MODE="1", GDK_BACKEND="x11")
    print(f"run: no display; running under Xvfb {display}", flush=True)
    program = subprocess.Popen([args.program, "--automation"], stdin=subprocess.DEVNULL, start_new_session=True,
                               env=dict(env, WEBKIT_INSPECTOR_SERVER=f"127.0.0.1:{inspector}"))
    driver = subprocess.Popen(["WebKitWebDriver", f"--port={driver_port}", f"--target=127.0.0.1:{inspector}"],
                              env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    interrupted = False

    def on_interrupt(*_):
        nonlocal interrupted
        interrupted = True
    signal.signal(signal.SIGINT, on_interrupt)
    signal.signal(signal.SIGTERM, on_interrupt)
    rc = 0
    try:
        session, deadline = None, time.monotonic() + 60
        while session is None and not interrupted and program.poll() is None:
            try:
                session = webdriver.new_session(f"http://127.0.0.1:{driver_port}", {}, timeout=30)
            except (OSError, webdriver.WebDriverError):
                if time.monotonic() > deadline:
                    raise SystemExit("run: the program did not accept a WebDriver session")
                time.sleep(0.3)
        while session and not interrupted and session.execute("return document.readyState") != "complete":
            time.sleep(0.1)
        if session and not interrupted:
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
                while not interrupted and program.poll() is None:
                    time.sleep(0.2)
    finally:
        driver.kill()
        driver.wait()
        if program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                rc = program.wait(30)
            except subprocess.TimeoutExpired:
                program.kill()
                rc = program.wait()
        else:
            rc = program.returncode
        xvfb.terminate()
        xvfb.wait()
    sys.exit(rc)


if __name__ == "__main__":
    main()
