"""Screen recording in the real program (a test build: WebKit's mock screen stands in for the
desktop's): a real click on "录屏", about two seconds, "结束录制", and the create carries a video
that players read; recordings of hostile or unusual bytes end in the failure toast and the start
again, or play; a generated page asking for the screen is refused. (Under WebDriver, WebKit
answers media requests itself, so the shell's rule for other origins is tested in a plain webview:
shell/tests/app/MediaCaptureTest.cpp.)"""
import base64
import hashlib
import json
import os
import struct
import subprocess
from pathlib import Path

from conftest import wait_until
from generator_page import accept_terms, click, find, in_preview, open_generator, page_text, queue, queue_preset, \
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
RECORDINGS = Path(__file__).resolve().parent / "fixtures" / "recordings"
PROCESS_FAILED = "录屏处理失败，请重新录制。"

# The recorder as the page sees it, but handing over the given bytes as the recording (and
# claiming WebM when they are WebM, which WebKit cannot record); what the page logs on a failure
# is kept.
HAND_OVER = """
    const [type, base64] = arguments;
    const bytes = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const Real = (window.__realRecorder ??= window.MediaRecorder);
    window.MediaRecorder = class extends Real {
        constructor(stream) { super(stream, { mimeType: "video/mp4" }); }
        static isTypeSupported(t) { return t === type; }
        set ondataavailable(take) {
            let given = false;
            super.ondataavailable = () => { if (!given) take({ data: new Blob([bytes], { type }) }); given = true; };
        }
    };
    window.__failures ??= [];
    if (!window.__logging) {
        window.__logging = true;
        const log = console.error;
        console.error = (...args) => { window.__failures.push(String(args[1])); log(...args); };
    }
"""


# Every screen capture the page is given, also played in a muted video of the test's own: the frames
# it has had, at the capture's frame rate, tell how far the capture has come in media time (not in
# the time the test waited). WebKit here calls no video frame callbacks, so the frames are counted.
WATCH_CAPTURES = """
    const devices = navigator.mediaDevices;
    const capture = devices.getDisplayMedia.bind(devices);
    window.__captured = () => -1;
    devices.getDisplayMedia = async (options) => {
        const stream = await capture(options);
        const video = document.createElement('video');
        video.muted = true;
        video.srcObject = stream;
        video.style.cssText = 'position:fixed;right:0;bottom:0;width:16px;height:16px;pointer-events:none';
        document.documentElement.appendChild(video);
        video.play();
        const rate = stream.getVideoTracks()[0].getSettings().frameRate;
        window.__captured = () => rate > 0 ? video.getVideoPlaybackQuality().totalVideoFrames / rate : -1;
        return stream;
    };
"""
CAPTURED = "return window.__captured()"


def button(text):
    return f"//button[normalize-space()='{text}']"


def probe(path, *args):
    return subprocess.run(["ffprobe", "-v", "error", "-of", "json", *args, str(path)], capture_output=True,
                          text=True, check=True).stdout


def decode_errors(path, *before):
    """What ffmpeg says while decoding, less the null output's word on two frames captured within one
    tick of the clock (they share a timestamp; nothing failed to decode)."""
    said = subprocess.run(["ffmpeg", "-v", "error", *before, "-i", str(path), "-f", "null", "-"],
                          capture_output=True, text=True).stderr
    return "".join(line for line in said.splitlines(keepends=True)
                   if "non monotonically increasing dts" not in line and "Last message repeated" not in line)


def test_a_recording_of_the_screen_reaches_the_create_as_a_video_players_read(shells, stand_in, tmp_path):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    queue_preset("two-options")
    session.execute(WATCH_CAPTURES)
    # A real pointer click: the page's click() would be no user gesture, and capture needs one.
    real_click(session, button("录屏"), "xpath")
    wait_until(lambda: "录制中…" in page_text(session), 20, "the recording to start")
    # Two seconds of the screen's frames from here on, however long the machine takes to deliver them.
    wait_until(lambda: session.execute(CAPTURED) >= 0, 20, "the capture in the test's video")
    start = session.execute(CAPTURED)
    wait_until(lambda: session.execute(CAPTURED) >= start + 2, 30, "two seconds of captured frames")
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
    # On a starved machine WebKit's recorder keeps fewer frames of the two seconds, evenly stamped at
    # the capture's rate (0.6 s of them seen on two busy cores; 2.1 s on a quiet machine): the length
    # must be that of its frames (the recorder writes none), however many it kept.
    times = sorted(float(t) for t in probe(recording, "-select_streams", "v:0", "-show_entries", "packet=pts_time",
                                          "-of", "csv=p=0").split())
    assert len(times) >= 6, times
    step = (times[-1] - times[0]) / (len(times) - 1)
    assert abs(duration - (times[-1] + step)) <= step and duration <= 10.0, (duration, times)
    (tmp_path.parent / "webkit-recording.mp4").write_bytes(recording.read_bytes())
    assert decode_errors(recording) == ""
    assert decode_errors(recording, "-ss", f"{duration * 0.6:.3f}") == ""
    request = sockets()[0]["request"]
    assert (request["generationType"], request["inputMode"]) == ("create", "video")


def ebml(id_, *parts):
    body = b"".join(parts)
    length = next(n for n in range(1, 9) if len(body) < 2 ** (7 * n) - 1)
    return id_.to_bytes((id_.bit_length() + 7) // 8, "big") + (len(body) | 1 << 7 * length).to_bytes(length, "big") \
        + body


def uint(id_, value):
    return ebml(id_, value.to_bytes(max(1, (value.bit_length() + 7) // 8), "big"))


def webm(*rest):
    """A WebM of one video track, then `rest`."""
    return (ebml(0x1A45DFA3, ebml(0x4282, b"webm")) + bytes.fromhex("18538067 01ffffffffffffff")
            + ebml(0x1549A966, uint(0x2AD7B1, 1_000_000))
            + ebml(0x1654AE6B, ebml(0xAE, uint(0xD7, 1), uint(0x83, 1))) + b"".join(rest))


def box(kind, *parts):
    body = b"".join(parts)
    return struct.pack(">I", 8 + len(body)) + kind.encode() + body


def u32(*values):
    return struct.pack(f">{len(values)}I", *values)


def one_fragment(count):
    """An MP4 of one track and one fragment whose trun counts `count` one-byte samples and lists
    none of them (no per-sample fields): 16 bytes of media."""
    moov = box("moov", box("mvhd", u32(0, 0, 0, 1000, 0)),
               box("trak", box("tkhd", u32(0, 0, 0, 1, 0, 0)), box("mdia", box("mdhd", u32(0, 0, 0, 1000, 0)))),
               box("mvex", box("trex", u32(0, 1, 1, 1, 1, 0))))

    def moof(data_offset):
        return box("moof", box("mfhd", u32(0, 1)),
                   box("traf", box("tfhd", u32(0, 1)), box("trun", u32(1, count, data_offset))))
    return box("ftyp", b"isom", u32(0x200), b"isomiso2") + moov + moof(len(moof(0)) + 8) + box("mdat", bytes(16))


# What the container code cannot read: each must end in the toast, the window answering.
HOSTILE = {
    "a WebM whose cluster time is 200 bytes long": ("video/webm", webm(ebml(0x1F43B675, ebml(0xE7, b"\xff" * 200),
                                                                             ebml(0xA3, bytes([0x81, 0, 0, 0x80, 0]))))),
    "a WebM of unknown sizes nested 50,000 deep": ("video/webm", webm(b"\xec\xff" * 50_000)),
    "a WebM without a cluster": ("video/webm", webm()),
    "an MP4 fragment of 2^32-1 samples without per-sample fields": ("video/mp4", one_fragment(2 ** 32 - 1)),
}


# The toast in place: in the page, its entrance played.
TOAST_SHOWN = """
    const toast = [...document.querySelectorAll('[role=status]')].find(t => t.textContent === arguments[0]);
    const bar = toast?.parentElement;
    return !!bar && bar.getAnimations().every(a => a.playState === "finished") && bar.getBoundingClientRect().top > 0;
"""
SHOWN = "return [...document.querySelectorAll('button')].some(b => b.textContent.trim() === arguments[0])"


def record(session, kind, data):
    """A recording made through the screen and the recorder, which hand over `data` as what they
    recorded."""
    session.execute(HAND_OVER, kind, base64.b64encode(data).decode())
    real_click(session, button("录屏"), "xpath")
    wait_until(lambda: "录制中…" in page_text(session), 20, "the recording to start")
    real_click(session, button("结束录制"), "xpath")


def save_screenshot(shell, name):
    """With ORVANE_E2E_SCREENSHOTS set to a folder, the window as it looks now."""
    folder = os.environ.get("ORVANE_E2E_SCREENSHOTS")
    if folder:
        subprocess.run(["import", "-window", shell.window_id(), os.path.join(folder, f"{name}.png")],
                       env=shell.env, check=False, timeout=30)


# The desktop's answer held back until the test releases it, as a picker the user has not yet
# answered; every request the page makes is counted, and the tracks of each answer kept.
HOLD_ANSWER = """
    const devices = navigator.mediaDevices;
    const capture = devices.getDisplayMedia.bind(devices);
    window.__asked = 0;
    window.__given = [];
    devices.getDisplayMedia = (options) => {
        window.__asked += 1;
        const answer = capture(options);
        return new Promise((resolve, reject) => {
            window.__release = () => answer.then((s) => { window.__given.push(s); resolve(s); }, reject);
        });
    };
"""
ASKING = "正在等待桌面选择要录制的屏幕或窗口…"


def test_a_press_while_the_desktop_is_asked_asks_nothing_more_and_cancel_gives_the_request_up(shells, stand_in):
    shell = shells()
    session = shell.connect()
    open_generator(session)
    accept_terms(session)
    session.execute(HOLD_ANSWER)
    real_click(session, button("录屏"), "xpath")
    wait_until(lambda: ASKING in page_text(session), 20, "the line saying the desktop is asked")
    real_click(session, button("录屏"), "xpath")
    save_screenshot(shell, "recording-asking")
    assert session.execute("return window.__asked") == 1
    real_click(session, button("取消"), "xpath")
    wait_until(lambda: ASKING not in page_text(session), 10, "the start again")
    # The answer that comes after the cancel is stopped at once, and nothing records.
    session.execute("window.__release()")
    wait_until(lambda: session.execute("return window.__given.length") == 1, 20, "the late answer")
    wait_until(lambda: session.execute(
        "return window.__given[0].getTracks().every((t) => t.readyState === 'ended')"), 10, "its tracks stopped")
    assert "录制中…" not in page_text(session)
    # The request has been answered: the next press asks afresh, and its capture records.
    real_click(session, button("录屏"), "xpath")
    wait_until(lambda: session.execute("return window.__asked") == 2, 10, "the second request")
    session.execute("window.__release()")
    wait_until(lambda: "录制中…" in page_text(session), 20, "the recording to start")
    assert session.execute("return window.__given[1].getTracks().every((t) => t.readyState === 'live')")


def test_a_recording_of_bytes_the_program_cannot_read_ends_in_the_toast_and_the_start(shells, stand_in):
    shell = shells()
    session = shell.connect()
    open_generator(session)
    accept_terms(session)
    for number, (name, (kind, data)) in enumerate(HOSTILE.items()):
        # One toast at a time, so that each file's own is seen.
        wait_until(lambda: PROCESS_FAILED not in page_text(session), 20, "the last toast to go")
        record(session, kind, data)
        wait_until(lambda: session.execute(TOAST_SHOWN, PROCESS_FAILED), 20, f"the toast for {name}")
        save_screenshot(shell, f"hostile-{number + 1}")
        text = page_text(session)
        assert "录制中…" not in text and "录屏已捕获。" not in text, name
        assert session.execute("return window.__failures.at(-1)").startswith(
            "Error: Not a WebM recording" if kind == "video/webm" else "Error: Not an MP4 recording"), name
        wait_until(lambda: session.execute(SHOWN, "录屏"), 10, "the start again")
    assert len(session.execute("return window.__failures")) == len(HOSTILE)


def test_a_recording_with_absolute_offsets_and_the_recorders_faults_is_repaired_and_plays(shells, stand_in):
    """ffmpeg's fragments (base offsets from the file's start, an mfra) with a second ftyp and the last
    moof written twice: nothing may move, and the window's player plays it to its end."""
    shell = shells()
    session = shell.connect()
    open_generator(session)
    accept_terms(session)
    record(session, "video/mp4", (RECORDINGS / "absolute-offsets-as-webkit-breaks-them.mp4").read_bytes())
    wait_until(lambda: "录屏已捕获。" in page_text(session), 30, "the finished recording")
    # Played once through, in a player of the window that does not loop: looping this layout (an
    # mfra at the end) can lock WebKit's GStreamer pipeline at the seek back to the start on a busy
    # machine, which is the player's fault and not the repair's; the program's own recorder writes
    # no mfra.
    session.execute("""
        const card = document.querySelector('video[aria-label=录屏]');
        card.pause();
        const video = document.createElement('video');
        video.id = 'e2e-player';
        video.muted = true;
        video.style.cssText = 'position:fixed;left:0;top:0;width:320px;height:240px;z-index:99';
        video.addEventListener('ended', () => { window.__e2eEnded = true; });
        video.src = card.src;
        document.body.appendChild(video);
        video.play();
    """)
    played = wait_until(lambda: session.execute("""
        const video = document.getElementById('e2e-player');
        if (video.error) return { error: video.error.code };
        return window.__e2eEnded === true && { duration: video.duration, width: video.videoWidth };
    """), 30, "the recording to play to its end")
    save_screenshot(shell, "repaired-and-playing")
    # This player counts no frames here: ffmpeg counts them in the interface's units.
    assert played == {"duration": 3, "width": 160}, played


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
    found = find(session, "#preview-desktop")
    session._call("POST", "/frame", {"id": found})
    try:
        real_click(session, "#ask")
        answer = wait_until(lambda: session.execute(ANSWER) not in (None, "pending") and session.execute(ANSWER),
                            15, "the generated page's answer")
    finally:
        session._call("POST", "/frame/parent", {})
    assert answer == "NotAllowedError", answer
