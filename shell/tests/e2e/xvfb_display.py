"""A private Xvfb display, for the end-to-end cases and the benches alike."""
import os
import subprocess


def start_xvfb(attempts=5):
    """A private Xvfb display, large enough for the 1440 x 900 window: the server and its name.
    Servers started side by side can race for one display number; the loser exits, so try again."""
    for _ in range(attempts - 1):
        try:
            return _start_xvfb()
        except AssertionError:
            pass
    return _start_xvfb()


def _start_xvfb():
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-screen", "0",
                             "1920x1200x24"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    if not number:
        xvfb.wait()
    assert number, "Xvfb did not start"
    return xvfb, f":{number}"


def stop_xvfb(xvfb):
    if xvfb.poll() is None:
        xvfb.kill()
    xvfb.wait()
