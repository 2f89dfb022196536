"""Options in the real program: four streamed options fill four tiles live and Alt+3 picks the third;
a failed option says why and its retry replays the version's request."""
from conftest import wait_until
from generator_page import accept_terms, click, generate_from_text, in_preview, open_generator, queue, queue_preset, \
    sockets, wait_phase

STRIP = "[role=group][aria-label=方案]"
PRESSED = f"return [...document.querySelectorAll('{STRIP} button')].map(b => b.getAttribute('aria-pressed'))"
WORKING = f"return document.querySelectorAll('{STRIP} [role=status][aria-label=Working]').length"


def send(message):
    return {"op": "send", "message": message}


def page(body):
    return f"<!DOCTYPE html><html><head><title>t</title></head><body>{body}</body></html>"


def start(shells):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    return session


def test_four_streamed_options_fill_four_tiles_live_and_alt_3_picks_the_third(shells, stand_in):
    session = start(shells)
    codes = [page(f"<h1 id=title>Option {n}</h1>" + "<p>filler</p>" * 400) for n in (1, 2, 3, 4)]
    queue([send({"type": "variantCount", "value": "4"}),
           send({"type": "variantModels", "data": {"models": ["m", "m", "m", "m"]}}),
           {"op": "stream", "codes": codes, "chunkSize": 40, "delayMs": 60},
           *[send({"type": "variantComplete", "variantIndex": i}) for i in range(4)],
           {"op": "close", "code": 1000}])
    generate_from_text(session, "four")
    wait_until(lambda: session.execute(WORKING) == 4, 15, "four options streaming")
    assert len(session.execute(PRESSED)) == 4
    wait_phase(session, "CODE_READY", 30)
    assert session.execute(WORKING) == 0

    session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
        {"type": "keyDown", "value": "\ue00a"}, {"type": "keyDown", "value": "3"},
        {"type": "keyUp", "value": "3"}, {"type": "keyUp", "value": "\ue00a"}]}]})
    session._call("DELETE", "/actions")
    wait_until(lambda: session.execute(PRESSED) == ["false", "false", "true", "false"], 10, "the third option picked")
    wait_until(lambda: in_preview(session, "return document.getElementById('title')?.textContent") == "Option 3", 15,
               "the third option in the preview")


def test_a_failed_option_says_why_and_its_retry_replays_the_versions_request(shells, stand_in):
    session = start(shells)
    queue_preset("variant-error")
    queue_preset("two-options")
    generate_from_text(session, "fails once")
    wait_phase(session, "CODE_READY")
    # The strip is drawn after the phase changes: click its second option once it is there.
    second = f"[...document.querySelectorAll('{STRIP} button')][1]"
    wait_until(lambda: session.execute(f"return !!{second}"), 10, "the second option's tile")
    session.execute(f"{second}.click()")
    failure = "return [...document.querySelectorAll('[role=alert]')].map(a => a.textContent)" \
              ".find(t => t.includes('此选项生成失败，原因：'))"
    shown = wait_until(lambda: session.execute(failure), 10, "the option's failure")
    assert "option 2 failed" in shown and "点击「重试」可重新运行此版本的请求。" in shown
    click(session, "重试")
    first, second = wait_until(lambda: len(sockets()) == 2 and all(s["request"] for s in sockets()) and sockets(),
                               15, "the retry's request")
    assert second["request"]["prompt"] == first["request"]["prompt"]
    assert second["request"]["generationType"] == "create"
    wait_phase(session, "CODE_READY")
