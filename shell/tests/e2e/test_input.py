"""The generator's start screen in the real program: it renders, a screen recording cannot start
here and says so, and a file dropped outside the drop areas leaves the page as it is."""
import subprocess

from conftest import BIN_DIR, open_route, wait_until

GENERATOR = "/tools/pictoloom"
START_FAILED = "Could not start screen recording"

CLICK_BUTTON = """
    const button = [...document.querySelectorAll('button')].find(b => b.textContent.trim() === arguments[0]);
    if (!button) return false;
    button.click();
    return true;
"""


def open_start_screen(shells):
    shell = shells()
    session = shell.connect()
    open_route(session, GENERATOR)
    wait_until(lambda: session.execute(
        "return [...document.querySelectorAll('[role=tab]')].map(t => t.getAttribute('aria-label'))")
        == ["上传截图", "网址截图", "文字描述", "导入代码"], 45, "the start screen's tabs")
    return shell, session


def page_text(session):
    return session.execute("return document.body.innerText")


def other_windows(shell, main):
    out = subprocess.run([str(BIN_DIR / "x11-window"), "find", str(shell.proc.pid)], env=shell.env,
                         capture_output=True, text=True)
    return [w for w in out.stdout.split() if w != main]


def test_start_screen_renders_with_the_upload_tab_first(shells):
    _, session = open_start_screen(shells)
    text = page_text(session)
    assert "拖入最多 5 张截图，或单个视频" in text
    assert "浏览文件" in text and "录屏" in text


def test_screen_recording_ends_in_the_toast_and_the_screen_stays_usable(shells):
    shell, session = open_start_screen(shells)
    main = shell.window_id()
    assert session.execute(CLICK_BUTTON, "录屏")

    # Without a desktop portal the capture fails at once; should the webview ask first, the
    # user's refusal (closing the question) ends the same way.
    def outcome():
        if START_FAILED in page_text(session):
            return "toast"
        asked = other_windows(shell, main)
        if asked:
            shell.x11("close", asked[0])
        return None
    wait_until(outcome, 20, "the recording to fail")
    assert "录制中…" not in page_text(session)
    assert session.execute(CLICK_BUTTON, "录屏")  # still offered, still answers
    assert session.execute(CLICK_BUTTON, "浏览文件")


def test_a_file_dropped_outside_the_drop_areas_does_not_replace_the_page(shells):
    _, session = open_start_screen(shells)
    session.execute("window.__marker = 1")
    refused = session.execute("""
        const dt = new DataTransfer();
        dt.items.add(new File(['<title>dropped</title>'], 'dropped.html', {type: 'text/html'}));
        const target = document.querySelector('[role=tablist]');
        const over = new DragEvent('dragover', {dataTransfer: dt, bubbles: true, cancelable: true});
        target.dispatchEvent(over);
        const drop = new DragEvent('drop', {dataTransfer: dt, bubbles: true, cancelable: true});
        target.dispatchEvent(drop);
        return [over.defaultPrevented, drop.defaultPrevented];
    """)
    assert refused == [True, True]
    assert session.url() == "orvane://localhost" + GENERATOR
    assert session.execute("return window.__marker") == 1
    assert "拖入最多 5 张截图，或单个视频" in page_text(session)
