"""What the desktop's accessibility service sees of the program's native widgets: the way to read a
GTK bar, button or label that no WebDriver can reach. Needs a session bus; the accessibility bus
is started on it by D-Bus activation."""
import json
import subprocess

READER = r"""
import json, sys
import gi
gi.require_version("Atspi", "2.0")
from gi.repository import Atspi

pid = int(sys.argv[1])
press = sys.argv[2] if len(sys.argv) > 2 and sys.argv[2] else None
select = sys.argv[3] if len(sys.argv) > 3 else None
found = []


# The whole text selected as a user would before copying it; None where it cannot be selected.
def select_all(node):
    length = Atspi.Text.get_character_count(node)
    if not Atspi.Text.add_selection(node, 0, length):
        return None
    chosen = Atspi.Text.get_selection(node, 0)
    return Atspi.Text.get_text(node, chosen.start_offset, chosen.end_offset)

def walk(node, depth=0):
    if node is None or depth > 40:
        return
    try:
        showing = node.get_state_set().contains(Atspi.StateType.SHOWING)
        name = node.get_name() or ""
        entry = {"role": node.get_role_name(), "name": name, "showing": showing}
        found.append(entry)
        if press is not None and showing and name == press and node.get_role_name() == "push button":
            node.get_action_iface().do_action(0)
        if select is not None and showing and name == select and node.get_role_name() == "label":
            entry["selected"] = select_all(node)
        for i in range(node.get_child_count()):
            walk(node.get_child_at_index(i), depth + 1)
    except Exception:
        pass

desktop = Atspi.get_desktop(0)
for i in range(desktop.get_child_count()):
    app = desktop.get_child_at_index(i)
    try:
        if app is not None and app.get_process_id() == pid:
            walk(app)
    except Exception:
        pass
print(json.dumps(found))
"""


def widgets(env, pid, press=None, select=None):
    """Every accessible widget of the process `pid`: its role, name and whether it shows; the
    shown button named `press`, if given, is pressed; the whole text of the shown label named
    `select`, if given, is selected, and what was selected is its entry's "selected"."""
    args = [str(pid), press or ""] + ([select] if select else [])
    out = subprocess.run(["/usr/bin/python3", "-c", READER, *args], env=env, capture_output=True,
                         text=True, timeout=30)
    return json.loads(out.stdout) if out.returncode == 0 and out.stdout.strip() else []


def shown_names(env, pid):
    return [w["name"] for w in widgets(env, pid) if w["showing"] and w["name"]]


def press_button(env, pid, name):
    widgets(env, pid, press=name)


def selected_text(env, pid, name):
    """What a user selecting the whole of the shown label `name` selects (and so copies); None
    where the label's text cannot be selected."""
    return next((w.get("selected") for w in widgets(env, pid, select=name) if "selected" in w), None)


def accessible_env(desktop_env):
    """The program's environment with its accessibility bridge on (the tests turn it off elsewhere)."""
    env = dict(desktop_env)
    env.pop("NO_AT_BRIDGE", None)
    env["GTK_A11Y"] = "atk"
    return env


def started_bus(env):
    """The accessibility bus, made at once instead of at the program's first call."""
    subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.a11y.Bus", "/org/a11y/bus",
                    "org.a11y.Bus.GetAddress"], env=env, capture_output=True, timeout=15)
