"""The generator's settings in the real program: API keys typed on the settings page are stored sealed,
shown again after a reload and sent to the backend in the clear; the design-system manager creates,
renames and deletes the default against the backend, asking before it deletes, and a blank name or a
failed save changes nothing."""
import json
import urllib.request

from conftest import BACKEND_PORT, wait_until
from generator_page import accept_terms, click, open_generator, queue, real_click, sockets
from platform_page import fill, fill_labelled, go, reload, shows, text

KEYS = {"openai-api-key": ("openAiApiKey", "sk-e2e-open-1"), "anthropic-api-key": ("anthropicApiKey", "sk-ant-e2e-22"),
        "gemini-api-key": ("geminiApiKey", "gm-e2e-333"), "replicate-api-key": ("replicateApiKey", "r8-e2e-4444-x"),
        "screenshot-one-api-key": ("screenshotOneApiKey", "so-e2e-5")}


def stored(session):
    return json.loads(session.execute("return localStorage.getItem('setting')") or "{}")


def listed():
    with urllib.request.urlopen(f"http://127.0.0.1:{BACKEND_PORT}/api/design-systems", timeout=10) as answer:
        return [d["name"] for d in json.loads(answer.read())]


def respond_once(rule):
    request = urllib.request.Request(f"http://127.0.0.1:{BACKEND_PORT}/__test__/respond",
                                     data=json.dumps({**rule, "times": 1}).encode(), method="POST",
                                     headers={"Content-Type": "application/json"})
    urllib.request.urlopen(request, timeout=10).read()


def pick(session, trigger, option):
    real_click(session, trigger)
    real_click(session, f"//*[@role='option'][starts-with(normalize-space(), '{option}')]", "xpath")


def test_keys_are_stored_sealed_shown_after_a_reload_and_sent_in_the_clear(shells, stand_in):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    go(session, "/settings", "应用主题")
    for id, (_, value) in KEYS.items():
        fill(session, f"#{id}", value)
    fill(session, "#openai-base-url", "https://proxy.e2e.test/v1")
    wait_until(lambda: all(str(stored(session).get(field, "")).startswith("enc:v1:") for field, _ in KEYS.values())
               and stored(session).get("openAiBaseURL") == "https://proxy.e2e.test/v1", 15, "the sealed keys")
    raw = session.execute("return localStorage.getItem('setting')")
    assert not [value for _, value in KEYS.values() if value in raw]

    reload(session)
    wait_until(lambda: session.execute("return document.getElementById('openai-api-key')?.value"), 30,
               "the keys after the reload")
    assert {id: session.execute(f"return document.getElementById('{id}').value") for id in KEYS} == \
        {id: value for id, (_, value) in KEYS.items()}

    queue([{"op": "send", "message": {"type": "setCode", "value": "<p>ok</p>", "variantIndex": 0}},
           {"op": "close", "code": 1000}])
    go(session, "/tools/pictoloom", "文字描述")
    real_click(session, '[role=tab][aria-label="文字描述"]')
    fill(session, "textarea", "A page that needs the keys")
    click(session, "生成")
    request = wait_until(lambda: sockets() and sockets()[0]["request"], 15, "the create's request")
    # The stand-in logs only a secret's length: the plain key's, not its sealed form's.
    assert {field: request[field] for field, _ in KEYS.values()} == \
        {field: f"[redacted: {len(value)} chars]" for field, value in KEYS.values()}
    assert request["openAiBaseURL"] == "https://proxy.e2e.test/v1"


def test_the_design_system_manager_creates_renames_refuses_a_blank_name_survives_a_failed_save_and_deletes(
        shells, stand_in):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    real_click(session, '[role=tab][aria-label="文字描述"]')
    pick(session, "button[aria-label=添加设计系统]", "+ 新建设计系统…")
    name = "return document.getElementById('design-system-name')?.value"
    wait_until(lambda: session.execute(name) == "Design system 1", 15, "the first design system")
    shows(session, "默认", "[role=dialog]")
    default = wait_until(lambda: stored(session).get("selectedDesignSystemId"), 10, "the default design system")

    click(session, "+ 新建")
    shows(session, "设计系统已创建。")
    wait_until(lambda: session.execute(name) == "设计系统 2", 10, "the second design system")
    assert stored(session)["selectedDesignSystemId"] == default

    fill_labelled(session, "名称", "   ", "[role=dialog]")
    click(session, "保存修改")
    shows(session, "设计系统名称不能为空。")
    assert listed() == ["Design system 1", "设计系统 2"]

    fill_labelled(session, "名称", "  Landing  ", "[role=dialog]")
    click(session, "保存修改")
    shows(session, "设计系统已保存。")
    wait_until(lambda: session.execute(name) == "Landing", 10, "the trimmed name")
    assert listed() == ["Design system 1", "Landing"]

    respond_once({"path": "/api/design-systems/*", "method": "PATCH", "status": 500, "body": "disk full"})
    fill_labelled(session, "名称", "Broken", "[role=dialog]")
    click(session, "保存修改")
    shows(session, "保存设计系统失败。")
    assert listed() == ["Design system 1", "Landing"]
    assert "Landing" in text(session, "[role=dialog] button[aria-label=设计系统]")

    pick(session, "[role=dialog] button[aria-label=设计系统]", "Design system 1")
    wait_until(lambda: session.execute(name) == "Design system 1", 10, "the default in the manager")
    session.execute("setTimeout(() => [...document.querySelectorAll('[role=dialog] button')]"
                    ".find(b => b.textContent.trim() === '删除').click(), 0)")
    question = wait_until(lambda: prompt_text(session), 10, "the question before deleting")
    assert question == "确定删除「Design system 1」？此操作不可撤销。"
    session._call("POST", "/alert/accept", {})
    shows(session, "设计系统已删除。")
    wait_until(lambda: session.execute(name) == "Landing", 10, "the other design system")
    wait_until(lambda: stored(session).get("selectedDesignSystemId") is None, 10, "no default")
    assert listed() == ["Landing"]
    assert "设为默认" in text(session, "[role=dialog]")


def prompt_text(session):
    try:
        return session._call("GET", "/alert/text")
    except Exception:  # noqa: BLE001 - no prompt open yet
        return None
