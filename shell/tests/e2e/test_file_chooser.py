"""The program as `make run` starts it without a display, with no automation: the page's file
picker opens the desktop's file chooser, as on a desktop. The page is worked through the
accessibility service, as a screen reader user would; a view under automation shows no chooser."""
import pytest

from accessibility import accessible_env, press_button, started_bus, widgets
from conftest import wait_until


def shown(env, pid):
    return [(w["role"], w["name"]) for w in widgets(env, pid) if w["showing"]]


def press(env, pid, name):
    wait_until(lambda: ("push button", name) in shown(env, pid), 30, f"the button {name!r}")
    press_button(env, pid, name)


@pytest.mark.parametrize("automation", [False, True], ids=["plain", "under automation"])
def test_browse_files_opens_the_file_chooser_unless_automation_controls_the_view(shells, desktop, automation):
    env = accessible_env(desktop.env)
    started_bus(env)
    shell = shells(automation=automation, environment=env)
    pid = shell.proc.pid
    press(env, pid, "立即使用")
    press(env, pid, "同意并继续")
    press(env, pid, "浏览文件")
    if not automation:
        wait_until(lambda: any(role == "file chooser" for role, _ in shown(env, pid)), 20, "the file chooser")
    else:
        # A later press on the page, which the view takes after the chooser's request: once its
        # effect shows (a recording of the test build's mock screen, or the refusal), a chooser
        # would be showing too.
        press(env, pid, "录屏")
        wait_until(lambda: any(w == ("push button", "结束录制") or "Could not start screen recording" in w[1]
                               for w in shown(env, pid)), 30, "the recording's start or its refusal")
        assert not any(role == "file chooser" for role, _ in shown(env, pid))
