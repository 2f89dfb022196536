"""Downloads in the real program: a saved file and a failed download are told in a notice bar of
the window's own (read through the desktop's accessibility service) with the file's name; the
saved one offers its folder, which goes to the desktop's handler for folders; a notice hides
itself after a few seconds."""
import os
import subprocess
from pathlib import Path

import pytest

from accessibility import accessible_env, press_button, shown_names, started_bus
from conftest import wait_until

SAVE = """
    const [name, text] = arguments;
    const link = document.createElement('a');
    link.href = URL.createObjectURL(new Blob([text], {type: 'text/plain'}));
    link.download = name;
    document.body.appendChild(link);
    link.click();
    link.remove();
"""


def start_program(shells, desktop, program_env=None):
    """The program with its accessibility bridge on, its page mounted."""
    env = accessible_env(desktop.env)
    started_bus(env)
    shell = shells(environment={**env, **(program_env or {})})
    session = shell.connect()
    wait_until(lambda: session.execute("return document.getElementById('root')?.childElementCount > 0"), 60,
               "the interface to mount")
    return shell, session, lambda: shown_names(env, shell.proc.pid), env


@pytest.fixture
def program(shells, desktop):
    return start_program(shells, desktop)


def screenshot(shell, name):
    """With ORVANE_E2E_SCREENSHOTS set to a folder, the window as it looks now."""
    folder = os.environ.get("ORVANE_E2E_SCREENSHOTS")
    if folder:
        subprocess.run(["import", "-window", shell.window_id(), os.path.join(folder, f"{name}.png")],
                       env=shell.env, check=False, timeout=30)


def test_a_saved_download_is_told_with_its_name_and_its_folder_opens(program, downloads, opened):
    shell, session, shown, env = program
    session.execute(SAVE, "账户数据导出.json", "{}")
    wait_until(lambda: (downloads / "账户数据导出.json").exists(), 15, "the saved file")
    wait_until(lambda: "已保存 账户数据导出.json" in shown(), 15, "the saved notice")
    assert "打开文件夹" in shown()

    # A second file of the same name is saved beside the first, and the notice names the new one.
    session.execute(SAVE, "账户数据导出.json", "{}")
    wait_until(lambda: "已保存 账户数据导出 (1).json" in shown(), 15, "the second notice")
    press_button(env, shell.proc.pid, "打开文件夹")
    wait_until(lambda: opened(), 15, "the folder at the desktop's handler")
    assert [Path(uri.removeprefix("file://").replace("%20", " ")) for uri in opened()] == [downloads]
    wait_until(lambda: "已保存 账户数据导出 (1).json" not in shown(), 5, "the notice to go")


def test_a_failed_download_is_told_and_the_notice_hides_itself(program, downloads):
    shell, session, shown, env = program
    downloads.write_text("a file where the folder should be")  # so nothing can be saved there
    session.execute(SAVE, "index.html", "<p>x</p>")
    wait_until(lambda: "下载失败，index.html 未能保存" in shown(), 15, "the failure notice")
    assert "打开文件夹" not in shown()
    wait_until(lambda: "下载失败，index.html 未能保存" not in shown(), 15, "the notice to hide itself")


def test_a_folder_that_the_desktop_cannot_open_is_told_in_the_bar(shells, desktop, downloads, no_handlers):
    shell, session, shown, env = start_program(shells, desktop, no_handlers)
    session.execute(SAVE, "index.html", "<p>x</p>")
    wait_until(lambda: "已保存 index.html" in shown(), 15, "the saved notice")
    press_button(env, shell.proc.pid, "打开文件夹")

    notice = f"打开文件夹失败，{downloads} 未能打开"
    wait_until(lambda: notice in shown(), 15, "the failure in the bar")
    assert "打开文件夹" not in shown(), "no second try from a bar that says it failed"
    screenshot(shell, "folder-not-opened")
    assert any(line.startswith("cannot hand the address to the desktop: ") for line in shell.stderr.snapshot())
    wait_until(lambda: notice not in shown(), 15, "the notice to hide itself")
