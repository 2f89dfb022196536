"""A design-system catalogue that failed to load in the real program: the stored default is kept,
the catalogue loads when the select is opened, and a generation carries the default's content."""
import json
import urllib.request

from conftest import BACKEND_PORT, wait_until
from generator_page import accept_terms, generate_from_text, open_generator, queue_preset, real_click, sockets
from platform_page import reload, shows

BACKEND = f"http://127.0.0.1:{BACKEND_PORT}"


def post(path, body):
    request = urllib.request.Request(BACKEND + path, data=json.dumps(body).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    with urllib.request.urlopen(request, timeout=10) as answer:
        text = answer.read()
    return json.loads(text) if text else None


def default_id(session):
    return json.loads(session.execute("return localStorage.getItem('setting')") or "{}").get("selectedDesignSystemId")


def test_a_catalogue_that_failed_to_load_keeps_the_default_and_loads_when_the_select_opens(shells, stand_in):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    brand = post("/api/design-systems", {"name": "Brand", "content": "Teal and Inter."})["id"]
    post("/__test__/respond", {"path": "/api/design-systems", "method": "GET", "status": 503, "body": "", "times": 1})
    session.execute("const s = JSON.parse(localStorage.getItem('setting') || '{}');"
                    " s.selectedDesignSystemId = arguments[0]; localStorage.setItem('setting', JSON.stringify(s));", brand)
    reload(session)
    shows(session, "Could not load design systems from the backend.")
    assert default_id(session) == brand

    real_click(session, '[role=tab][aria-label="文字描述"]')
    real_click(session, "button[aria-label=添加设计系统]")
    wait_until(lambda: session.execute("return [...document.querySelectorAll('[role=option]')]"
                                       ".some(o => o.textContent.trim() === 'Brand')"), 15, "the loaded catalogue")
    session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
        {"type": "keyDown", "value": "\ue00c"}, {"type": "keyUp", "value": "\ue00c"}]}]})
    session._call("DELETE", "/actions")
    wait_until(lambda: session.execute("return !!document.querySelector('button[aria-label=\"设计系统：Brand\"]')"), 10,
               "the default named in the select")
    assert default_id(session) == brand

    queue_preset("two-options")
    generate_from_text(session, "A branded page")
    request = wait_until(lambda: sockets() and sockets()[0]["request"], 15, "the create's request")
    assert (request["selectedDesignSystemId"], request["designSystem"]) == (brand, "Teal and Inter.")
