"""The generator's other roads in the real program: imported code becomes the first version with no
socket and shows in the code view; an edit typed on an older version and sent with Enter branches a
new version from it; 新建 during a generation cancels it and keeps the settings."""
import json

from conftest import wait_until
from generator_page import (accept_terms, click, generate_from_text, in_preview, one_option, open_generator,
                            page_text, queue, queue_preset, real_click, sockets, type_into, wait_phase)

ENTER = "\ue007"
CONTROL = "\ue009"
PAGE = """<!doctype html><html><head></head><body>
<main class="shell"><h1 id="title">Bakery</h1><button class="buy">Order</button></main></body></html>"""
TITLE = "return document.getElementById('title')?.textContent"


def start(shells):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    return session



def tab(session, name):
    real_click(session, f"//*[@role='tab'][normalize-space()='{name}']", "xpath")


def versions(session):
    return session.execute("return [...document.querySelectorAll('[aria-label=版本列表] li')]"
                           ".map(li => [li.getAttribute('aria-label'), li.textContent])")


def test_imported_code_becomes_the_first_version_without_a_socket_and_shows_in_the_code_view(shells, stand_in):
    session = start(shells)
    tab(session, "导入代码")
    type_into(session, "textarea[aria-label='HTML 代码']", "<main><h1>Imported</h1></main>")
    real_click(session, "button[aria-label=技术栈]")
    real_click(session, "//*[@role='option'][contains(normalize-space(), 'Vue')]", "xpath")
    wait_until(lambda: "Vue" in session.execute("return document.querySelector('button[aria-label=技术栈]')"
                                                ".textContent"), 10, "the chosen stack")
    type_into(session, "textarea[aria-label='HTML 代码']", CONTROL + ENTER + CONTROL)
    wait_phase(session, "CODE_READY")
    tab(session, "代码")
    code = "return document.querySelector('[data-testid=code-editor] .cm-content')?.textContent"
    wait_until(lambda: session.execute(code) == "<main><h1>Imported</h1></main>", 10, "the code view")
    assert sockets() == []


def test_an_edit_sent_with_enter_on_an_older_version_branches_from_it(shells, stand_in):
    session = start(shells)
    queue(one_option(PAGE))
    generate_from_text(session, "A bakery page")
    wait_phase(session, "CODE_READY")
    queue(one_option(PAGE.replace("Bakery", "Red bakery")))
    type_into(session, "textarea[aria-label=修改说明]", "Make it red" + ENTER)
    wait_until(lambda: len(sockets()) == 2, 15, "the first edit")
    wait_phase(session, "CODE_READY")

    click(session, "版本")
    wait_until(lambda: len(versions(session)) == 2, 10, "the versions list")
    session.execute("document.querySelector('li[aria-label=\"版本 1\"]').click()")
    click(session, "Back to editor")
    wait_until(lambda: "正在查看第 1 / 2 版" in page_text(session), 10, "the older version's banner")
    assert "正在编辑 第 1 版 — 修改后将基于此版本创建新版本。" in page_text(session)
    wait_until(lambda: in_preview(session, TITLE) == "Bakery", 10, "the older option in the preview")

    queue(one_option(PAGE.replace("Bakery", "Green bakery")))
    type_into(session, "textarea[aria-label=修改说明]", "A green title" + ENTER)
    edit = wait_until(lambda: len(sockets()) == 3 and sockets()[2]["request"], 15, "the edit from version 1")
    assert edit["generationType"] == "update" and edit["prompt"]["text"] == "A green title"
    wait_phase(session, "CODE_READY")
    if not versions(session):
        click(session, "版本")
    listed = wait_until(lambda: len(versions(session)) == 3 and versions(session), 10, "three versions")
    cards = dict(listed)
    assert "from v1" in cards["版本 3"] and "from v" not in cards["版本 2"]
    click(session, "Back to editor")
    wait_until(lambda: "正在查看第" not in page_text(session), 10, "the newest version")
    # The preview can still show the older version for a moment after the banner goes.
    wait_until(lambda: in_preview(session, TITLE) == "Green bakery", 10, "the new option in the preview")


def test_new_project_during_a_generation_cancels_it_and_keeps_the_settings(shells, stand_in):
    session = start(shells)
    tab(session, "文字描述")
    real_click(session, "[role=tabpanel] button[role=combobox][aria-label^=技术栈]")
    real_click(session, "//*[@role='option'][contains(normalize-space(), 'React')]", "xpath")
    wait_until(lambda: '"generatedCodeConfig":"react_tailwind"' in session.execute(
        "return localStorage.getItem('setting')"), 10, "the chosen stack stored")
    queue_preset("slow")
    generate_from_text(session, "A slow page")
    wait_until(lambda: session.execute("return document.querySelector('[role=group][aria-label=方案] button')"
                                       "?.getAttribute('data-status')") == "generating", 15, "the generating option")
    click(session, "新建")
    wait_phase(session, "INITIAL")
    wait_until(lambda: "Code generation cancelled" in page_text(session), 10, "the cancel toast")
    closed = wait_until(lambda: sockets() and sockets()[0].get("closedBy") and sockets()[0], 10, "the socket to close")
    assert (closed["closedBy"], closed["clientCloseCode"]) == ("client", 4333)
    assert "文字描述" in page_text(session)
    assert not session.execute("return document.querySelector('[role=group][aria-label=方案]')")
    assert "Error generating code" not in page_text(session)
    stored = json.loads(session.execute("return localStorage.getItem('setting')"))
    assert stored["generatedCodeConfig"] == "react_tailwind" and stored["isTermOfServiceAccepted"] is True
