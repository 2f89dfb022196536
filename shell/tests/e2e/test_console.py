"""The operations console in the real program: an operator renames a tool, gives it a picture chosen
from disk, drags its card taller and publishes; the next start of the program shows the change."""
from conftest import wait_until
from generator_page import ELEMENT, real_click
from platform_page import (TINY_PNG, OPERATOR, PANEL, PLATFORM, STATUS, click, control, element, fill_labelled, log_in,
                           requests, script, shows)

RENAMED = "[...document.querySelectorAll('[data-testid=canvas] article')].find(a => a.textContent.includes('维墨织码'))"


def drag(session, css, dy):
    """A press on the element, a move of `dy` pixels down in steps, and a release."""
    moves = [{"type": "pointerMove", "origin": "pointer", "x": 0, "y": dy // 4, "duration": 50}] * 4
    session._call("POST", "/actions", {"actions": [{"type": "pointer", "id": "mouse", "parameters": {
        "pointerType": "mouse"}, "actions": [{"type": "pointerMove", "origin": {ELEMENT: element(session, css)},
                                              "x": 0, "y": 0}, {"type": "pointerDown", "button": 0}, *moves,
                                             {"type": "pointerUp", "button": 0}]}]})
    session._call("DELETE", "/actions")


def test_an_operator_renames_a_tool_gives_it_a_picture_drags_it_and_publishes_for_the_next_start(
        shells, platform, tmp_path):
    logo = tmp_path / "logo.png"
    logo.write_bytes(TINY_PNG)
    shell = shells()
    session = shell.connect()
    # The console is a page of its own; the first one is let finish mounting before it loads.
    wait_until(lambda: session.execute("return document.getElementById('root')?.childElementCount > 0"), 60,
               "the interface to mount")
    session.navigate("orvane://localhost/console.html")
    wait_until(lambda: session.execute("return document.title") == "Orvane AI 运营台", 20, "the console")
    wait_until(lambda: session.execute(STATUS) == "已从云端加载最新配置", 15, "the loaded configuration")
    log_in(session, OPERATOR, None)

    script(session, "[...document.querySelectorAll('[data-testid=canvas] article h3')]"
                    ".find(h => h.textContent === 'Orvane 图片转代码').click()")
    shows(session, "工具名称", PANEL)
    fill_labelled(session, "工具名称", "维墨织码", PANEL)
    wait_until(lambda: script(session, f"return !!{RENAMED}"), 10, "the renamed card")

    script(session, f"{RENAMED}.querySelector('[data-edit-region=tool-icon]').click()")
    shows(session, "工具图标", PANEL)
    real_click(session, "//*[@role='tab'][normalize-space()='上传图片']", "xpath")
    session._call("POST", f"/element/{element(session, '[data-testid=icon-file]')}/value",
                  {"text": str(logo)})
    wait_until(lambda: session.execute(STATUS) == "图片上传成功", 15, "the upload")
    uploaded = script(session, f"return document.querySelector('{PANEL} img[alt=已上传]').src")
    assert uploaded.startswith(f"{PLATFORM}/api/platform/uploads/")

    script(session, f"{RENAMED}.setAttribute('data-e2e', 'renamed')")
    drag(session, "[data-e2e=renamed] > span[data-resize-handle]", 40)
    shows(session, "260", PANEL)

    click(session, "保存并发布")
    wait_until(lambda: session.execute(STATUS) == "已保存，用户端下次启动自动生效", 15, "the publish")
    [put] = requests("/api/platform/config", "PUT")
    assert put["headers"]["authorization"].startswith("Bearer ")
    published = control("GET", "/api/platform/config")["config"]["tools"][0]
    assert published["name"] == "维墨织码"
    assert published["icon"] == {"type": "image", "value": uploaded}
    assert published["cardHeight"] == 260

    shell.close_window()
    assert shell.wait() == 0
    session = shells().connect()
    card = "[...document.querySelectorAll('main article')].find(a => a.textContent.includes('维墨织码'))"
    wait_until(lambda: script(session, f"const c = {card}; const img = c && c.querySelector('img');"
                                       " return !!img && img.naturalWidth > 0 && img.src === arguments[0]", uploaded),
               20, "the published card with its picture")
    assert script(session, f"return getComputedStyle({card}).minHeight") == "260px"
