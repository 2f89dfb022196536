"""What the benches share: ports, waits, the Xvfb display, the environment of a program on a fresh
home, and the processes below a program with their peak memory and CPU time."""
import os
import socket
import time

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def port_open(port):
    with socket.socket() as s:
        s.settimeout(0.3)
        return s.connect_ex(("127.0.0.1", port)) == 0


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, timeout, what, interval=0.05):
    """The predicate's first true value; raises when `timeout` seconds pass without one."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() > deadline:
            raise RuntimeError(f"timed out waiting for {what}")
        time.sleep(interval)



def display_env(display):
    """The environment of a program on `display`, without the desktop's session variables."""
    env = {k: v for k, v in os.environ.items() if not k.startswith(("XDG_", "WAYLAND", "WEBKIT_", "DBUS_"))}
    env.update(DISPLAY=display, WEBKIT_DISABLE_COMPOSITING_MODE="1", GDK_BACKEND="x11", NO_AT_BRIDGE="1")
    return env


def home_env(base_env, home):
    return dict(base_env, HOME=home, XDG_DATA_HOME=f"{home}/data", XDG_CACHE_HOME=f"{home}/cache",
                XDG_CONFIG_HOME=f"{home}/config")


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
    """(name, peak RSS in KiB) of a process, (None, 0) once it is gone."""
    try:
        with open(f"/proc/{pid}/status") as f:
            fields = dict(line.split(":", 1) for line in f if ":" in line)
        return fields["Name"].strip(), int(fields.get("VmHWM", "0 kB").split()[0])
    except (OSError, KeyError, ValueError):
        return None, 0


def cpu_ms(pid):
    """User and system CPU time a process has used so far, in ms (0 once it is gone)."""
    try:
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) * 1000 / CLOCK_TICKS
    except (OSError, IndexError, ValueError):
        return 0.0
