"""`make run` without a display: the program under a private Xvfb (the first free display, or the
one given with --display), as a person uses it: no automation, so its file choosers and dialogs
open as on a desktop (a viewer attached to the display sees them). A screenshot of the window is
saved once it holds still with the page on it; then the program keeps running until Ctrl-C,
SIGTERM or SIGHUP, or ends after the screenshot with --once. Ends the program with SIGTERM, which
stops its backend as closing the window would; then Xvfb."""
import argparse
import ctypes
import os
import signal
import subprocess
import sys
import time
from pathlib import Path

PR_SET_PDEATHSIG = 1
STOP_SIGNALS = (signal.SIGINT, signal.SIGTERM, signal.SIGHUP)


class Interrupted(Exception):
    pass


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


# How long the window must look the same, and how long to wait for that at most.
STILL_FOR = 1.0
SETTLE_WITHIN = 80


def window_of(pid, env):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(pid)], env=env,
                           capture_output=True, text=True).stdout.split()
    return found[-1] if found else None


def capture(window, env):
    """The window's pixels as a PPM image (its header names the size), or None while it cannot be read."""
    shot = subprocess.run(["import", "-window", window, "ppm:-"], env=env, capture_output=True)
    return shot.stdout if shot.returncode == 0 and shot.stdout else None


def shows_something(ppm):
    # A window still blank (the start waits for the backend before the page is served) is one colour.
    pixels = ppm[-min(len(ppm), 3 * 200_000):]
    return len({pixels[i:i + 3] for i in range(0, len(pixels) - 2, 3 * 97)}) > 8


def still_picture(program, env):
    """The window's picture once it has looked the same for STILL_FOR seconds with the page on it."""
    deadline, last, since = time.monotonic() + SETTLE_WITHIN, None, None
    while time.monotonic() < deadline and program.poll() is None:
        window = window_of(program.pid, env)
        now = capture(window, env) if window else None
        if now and now == last and shows_something(now):
            if time.monotonic() - since >= STILL_FOR:
                return now
        else:
            last, since = now, time.monotonic()
        time.sleep(0.25)
    return last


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

    xvfb = program = None
    rc = 0
    try:
        xvfb, display = start_xvfb(display)
        how = "given by RUN_DISPLAY" if args.display else "the first free one; RUN_DISPLAY chooses another"
        print(f"run: no display; running under Xvfb {display} ({how})", flush=True)
        # Settings in memory: a display of our own has no desktop session whose settings to share.
        env = dict(os.environ, DISPLAY=display, WEBKIT_DISABLE_COMPOSITING_MODE="1", GDK_BACKEND="x11",
                   GSETTINGS_BACKEND="memory")
        env.pop("WAYLAND_DISPLAY", None)
        program = start([args.program], stdin=subprocess.DEVNULL, env=env)
        picture = still_picture(program, env)
        if program.poll() == 0:
            raise SystemExit("run: the program already runs on this profile; its window was brought forward")
        if program.poll() is not None:
            raise SystemExit(f"run: the program ended ({program.returncode})")
        if picture is None:
            raise SystemExit("run: the program's window was not found")
        if not shows_something(picture):
            print("run: the window still shows nothing; saving it as it is", file=sys.stderr, flush=True)
        Path(args.screenshot).parent.mkdir(parents=True, exist_ok=True)
        subprocess.run(["convert", "ppm:-", args.screenshot], input=picture, env=env, check=True)
        print(f"run: the window shows the page; screenshot saved to {args.screenshot}", flush=True)
        if not args.once:
            print(f"run: the program keeps running on {display}; press Ctrl-C to end it", flush=True)
            program.wait()
    except Interrupted:
        pass
    finally:
        for signum in STOP_SIGNALS:
            signal.signal(signum, signal.SIG_IGN)
        # The program (it stops its backend), then the display it needs until then.
        if program:
            rc = max(stop(program, 30), 0)
        if xvfb:
            stop(xvfb, 10)
    sys.exit(rc)


if __name__ == "__main__":
    main()
