"""The generator's picture inputs in the real program: screenshots chosen from disk start a create
carrying their data URLs in order; a web address sent with Enter is captured by the backend and
generated from as a screenshot; the image viewer shows a screenshot at its zoom steps."""
import base64

from conftest import wait_until
from generator_page import accept_terms, backend_log, click, open_generator, page_text, queue_preset, \
    real_click, sockets, type_into, wait_phase
from platform_page import fill, go

RED = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACAQMAAABIeJ9nAAAAA1BMVEX/AAAZ4gk3AAAADElEQVQI12NgYGAAAAAEAAEnNCcKAAAAAElFTkSuQmCC"
BLUE = "iVBORw0KGgoAAAANSUhEUgAAAAIAAAACAQMAAABIeJ9nAAAAA1BMVEUAAP+KeNJXAAAADElEQVQI12NgYGAAAAAEAAEnNCcKAAAAAElFTkSuQmCC"



def start(shells, keys=None):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    if keys:
        go(session, "/settings", "应用主题")
        for id, value in keys.items():
            fill(session, f"#{id}", value)
        wait_until(lambda: session.execute("return (localStorage.getItem('setting').match(/enc:v1:/g) || [])"
                                           ".length") >= len(keys), 15, "the sealed keys")
        open_generator(session)
    return session


def request_of_first_socket():
    return wait_until(lambda: sockets() and sockets()[0]["request"], 15, "the create's request")


def test_screenshots_chosen_from_disk_start_a_create_carrying_them_in_order(shells, stand_in, tmp_path):
    session = start(shells)
    files = []
    for name, data in (("red.png", RED), ("blue.png", BLUE)):
        files.append(tmp_path / name)
        files[-1].write_bytes(base64.b64decode(data))
    queue_preset("two-options")
    type_into(session, "input[aria-label=选择截图或视频]", "\n".join(map(str, files)))
    wait_until(lambda: "已上传截图（2/5）" in page_text(session), 10, "the two screenshots")
    # The button's name is its text without the hidden "↵".
    session.execute("[...document.querySelectorAll('button')].find(b => b.textContent.startsWith('生成代码')).click()")
    wait_phase(session, "CODE_READY")
    request = request_of_first_socket()
    assert (request["generationType"], request["inputMode"], request["isAssetExtractionEnabled"]) == \
        ("create", "image", True)
    assert request["prompt"]["text"] == "" and request["prompt"]["videos"] == []
    assert request["prompt"]["images"] == [f"data:image/png;base64,{RED}", f"data:image/png;base64,{BLUE}"]


def test_a_web_address_sent_with_enter_is_captured_and_generated_from(shells, stand_in):
    session = start(shells, {"openai-api-key": "sk-e2e", "screenshot-one-api-key": "so-e2e"})
    queue_preset("two-options")
    real_click(session, '[role=tab][aria-label="网址截图"]')
    type_into(session, "input[type=url]", "  https://example.com/pricing \ue007")
    wait_phase(session, "CODE_READY", 30)
    [capture] = [e for e in backend_log()["http"] if e["method"] == "POST" and e["path"] == "/api/screenshot"]
    assert capture["body"]["url"] == "https://example.com/pricing"
    [image] = request_of_first_socket()["prompt"]["images"]
    assert image.startswith("data:image/png;base64,")


def test_the_image_viewer_opens_a_screenshot_1000_px_wide_and_zooms_up_to_1000_percent(shells, stand_in, tmp_path):
    session = start(shells)
    shot = tmp_path / "shot.png"
    shot.write_bytes(base64.b64decode(session.execute("""
        const canvas = document.createElement('canvas');
        canvas.width = 400; canvas.height = 300;
        const g = canvas.getContext('2d'); g.fillStyle = '#3366cc'; g.fillRect(0, 0, 400, 300);
        return canvas.toDataURL('image/png').split(',')[1];""")))
    queue_preset("two-options")
    type_into(session, "input[aria-label=选择截图或视频]", str(shot))
    wait_until(lambda: "已上传截图（1/5）" in page_text(session), 10, "the screenshot")
    session.execute("[...document.querySelectorAll('button')].find(b => b.textContent.startsWith('生成代码')).click()")
    wait_phase(session, "CODE_READY")

    click(session, "查看图片 1")
    viewer = "[role=dialog][aria-label=图片预览]"
    width = f"return document.querySelector('{viewer} img')?.getBoundingClientRect().width"
    wait_until(lambda: session.execute(width) == 1000, 10, "the picture 1,000 px wide")
    assert session.execute(f"return !!document.querySelector('{viewer}')") and "250%" in page_text(session)
    click(session, "Fit")
    wait_until(lambda: session.execute(width) == 400, 10, "the fitted picture")
    zoom_in = f"const b = [...document.querySelectorAll('{viewer} button')].find(b => b.getAttribute('aria-label')" \
              " === 'Zoom in'); if (b.disabled) return false; b.click(); return true;"
    for _ in range(50):
        if not session.execute(zoom_in):
            break
    wait_until(lambda: session.execute(width) == 4000, 10, "the picture at 1000 %")
    assert "1000%" in page_text(session)

    # A click beside the picture closes the viewer.
    found = session._call("POST", "/element", {"using": "css selector", "value": "[data-testid=lightbox-area]"})
    box = session.execute("const r = arguments[0].getBoundingClientRect(); return [r.width, r.height]", found)
    session._call("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {
        "pointerType": "mouse"}, "actions": [
        {"type": "pointerMove", "origin": found, "x": 5 - int(box[0] // 2), "y": 5 - int(box[1] // 2)},
        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}]})
    session._call("DELETE", "/actions")
    wait_until(lambda: not session.execute(f"return !!document.querySelector('{viewer}')"), 10, "the viewer to close")
