"""Screen recording in the real program (a test build: WebKit's mock screen stands in for the
desktop's): a real click on "录屏", about two seconds, "结束录制", and the create carries a video
that players read; a generated page asking for the screen is refused. (Under WebDriver, WebKit
answers media requests itself, so the shell's rule for other origins is tested in a plain webview:
shell/tests/app/MediaCaptureTest.cpp.)"""
import base64
import hashlib
import json
import subprocess
import time

from conftest import wait_until
from generator_page import accept_terms, click, in_preview, open_generator, page_text, queue, queue_preset, \
    real_click, sockets, wait_phase
from test_hostile_pages import single_option

# A button that asks for the screen when clicked and keeps the answer on the page.
ASKER = """<!doctype html><html><body><button id=ask style="width:200px;height:80px">ask</button><script>
  document.getElementById("ask").onclick = () => {
    window.answer = "pending";
    navigator.mediaDevices.getDisplayMedia({ video: true })
      .then((s) => { s.getTracks().forEach((t) => t.stop()); window.answer = "granted"; },
            (e) => { window.answer = e.name; });
  };
</script></body></html>"""
ANSWER = "return window.answer || null"


def button(text):
    return f"//button[normalize-space()='{text}']"


def probe(path, *args):
    return subprocess.run(["ffprobe", "-v", "error", "-of", "json", *args, str(path)], capture_output=True,
                          text=True, check=True).stdout


def decode_errors(path, *before):
    return subprocess.run(["ffmpeg", "-v", "error", *before, "-i", str(path), "-f", "null", "-"],
                          capture_output=True, text=True).stderr


def test_a_recording_of_the_screen_reaches_the_create_as_a_video_players_read(shells, stand_in, tmp_path):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    queue_preset("two-options")
    # A real pointer click: the page's click() would be no user gesture, and capture needs one.
    real_click(session, button("录屏"), "xpath")
    wait_until(lambda: "录制中…" in page_text(session), 20, "the recording to start")
    time.sleep(2)
    real_click(session, button("结束录制"), "xpath")
    wait_until(lambda: "录屏已捕获。" in page_text(session), 30, "the finished recording")
    shown = session.execute("return document.querySelector('video[aria-label=录屏]')?.src")
    assert shown.startswith("data:video/mp4;base64,")

    click(session, "生成")
    [sent] = wait_until(lambda: sockets() and (sockets()[0]["request"] or {}).get("prompt", {}).get("videos"), 20,
                        "the create")
    # The stand-in's log keeps a long value's start, length and digest: the card's is the one sent.
    digest = hashlib.sha256(shown.encode()).hexdigest()[:16]
    assert sent == f"{shown[:80]}…[{len(shown)} chars, sha256 {digest}]"
    recording = tmp_path / "recording.mp4"
    recording.write_bytes(base64.b64decode(shown.split(",", 1)[1]))

    duration = float(json.loads(probe(recording, "-show_entries", "format=duration"))["format"]["duration"])
    assert 1.0 <= duration <= 10.0
    (tmp_path.parent / "webkit-recording.mp4").write_bytes(recording.read_bytes())
    assert decode_errors(recording) == ""
    assert decode_errors(recording, "-ss", f"{duration * 0.6:.3f}") == ""
    request = sockets()[0]["request"]
    assert (request["generationType"], request["inputMode"]) == ("create", "video")


def test_a_generated_page_asking_for_the_screen_is_refused(shells, stand_in):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    # A generated page in the preview: sandboxed, so of no origin of its own.
    queue(single_option(ASKER))
    real_click(session, '[role=tab][aria-label="文字描述"]')
    wait_until(lambda: session.execute("return !!document.querySelector('textarea')"), 10, "the description tab")
    session.execute("""
        const field = document.querySelector('textarea');
        Object.getOwnPropertyDescriptor(HTMLTextAreaElement.prototype, 'value').set.call(field, 'A page');
        field.dispatchEvent(new Event('input', {bubbles: true}));""")
    click(session, "生成")
    wait_phase(session, "CODE_READY")
    wait_until(lambda: in_preview(session, "return !!document.getElementById('ask')"), 15, "the generated page")
    found = session._call("POST", "/element", {"using": "css selector", "value": "#preview-desktop"})
    session._call("POST", "/frame", {"id": found})
    try:
        real_click(session, "#ask")
        answer = wait_until(lambda: session.execute(ANSWER) not in (None, "pending") and session.execute(ANSWER),
                            15, "the generated page's answer")
    finally:
        session._call("POST", "/frame/parent", {})
    assert answer == "NotAllowedError", answer
