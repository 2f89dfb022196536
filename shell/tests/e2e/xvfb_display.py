"""A private Xvfb display, for the end-to-end cases and the benches alike."""
import os
import subprocess


def start_xvfb():
    """A private Xvfb display, large enough for the 1440 x 900 window: the server and its name."""
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-nolisten", "tcp", "-screen", "0",
                             "1920x1200x24"], pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                            stderr=subprocess.DEVNULL)
    os.close(write_fd)
    with os.fdopen(read_fd) as f:
        number = f.readline().strip()
    assert number, "Xvfb did not start"
    return xvfb, f":{number}"


def stop_xvfb(xvfb):
    if xvfb.poll() is None:
        xvfb.kill()
    xvfb.wait()
