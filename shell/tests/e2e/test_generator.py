"""The generator's main road in the real program: the terms, a description generated against the
stand-in backend, the option in the preview, an element picked and edited, the zip in the download
folder; a restart keeps the terms and settings; declining the terms ends the program."""
import os
import subprocess
import zipfile

from conftest import BACKEND_PORT, STOPPED, pid_alive, port_open, wait_until
from generator_page import (accept_terms, click, consent_shown, generate_from_text, in_preview, open_generator,
                            page_text, queue, send_edit, sockets, wait_phase)


PAGE = """<!doctype html><html><head><title>Generated</title></head><body>
<main class="shell"><h1 id="title">Bakery</h1><button class="buy">Order</button></main>
</body></html>"""
EDITED = PAGE.replace("Bakery", "Red bakery")


def option_steps(code):
    return [{"op": "send", "message": {"type": "chunk", "value": code[:50], "variantIndex": 0}},
            {"op": "sleep", "ms": 300},
            {"op": "send", "message": {"type": "setCode", "value": code, "variantIndex": 0}},
            {"op": "send", "message": {"type": "variantComplete", "variantIndex": 0}},
            {"op": "send", "message": {"type": "variantComplete", "variantIndex": 1}},
            {"op": "close", "code": 1000}]


def screenshot(shell, name):
    """With ORVANE_E2E_SCREENSHOTS set to a folder, the window as it looks now."""
    folder = os.environ.get("ORVANE_E2E_SCREENSHOTS")
    if folder:
        subprocess.run(["import", "-window", shell.window_id(), os.path.join(folder, f"{name}.png")],
                       env=shell.env, check=False, timeout=30)


def stored_settings(session):
    return session.execute("return localStorage.getItem('setting')")


def test_terms_create_pick_edit_download_and_a_restart_keeps_terms_and_settings(shells, stand_in, downloads):
    shell = shells()
    session = shell.connect()
    open_generator(session)
    assert consent_shown(session)
    screenshot(shell, "1-terms")
    accept_terms(session)
    assert '"isTermOfServiceAccepted":true' in stored_settings(session)
    screenshot(shell, "2-start")

    queue([{"op": "sleep", "ms": 1500}] + option_steps(PAGE))
    generate_from_text(session, "A bakery page")
    # The program's origin has the host "localhost", and still the title and icon follow the phase.
    wait_until(lambda: session.execute("return document.title") == "Coding...", 10, "the coding title")
    assert session.execute("return document.querySelector('link[rel=icon]').getAttribute('href')") == \
        "/favicon/coding.png"
    screenshot(shell, "3-coding")
    wait_phase(session, "CODE_READY")
    title = wait_until(lambda: in_preview(session, "return document.getElementById('title')?.textContent"), 15,
                       "the option in the preview")
    assert title == "Bakery"
    assert session.execute("return document.title") == "Pictoloom"
    assert session.execute("return document.querySelector('link[rel=icon]').getAttribute('href')") == \
        "/favicon/main.png"
    screenshot(shell, "4-ready")

    click(session, "Select & edit")
    wait_until(lambda: in_preview(session, "return !!document.getElementById('__plm-select-cursor')"), 10,
               "select mode in the preview")
    in_preview(session, "document.querySelector('button.buy').click()")
    wait_until(lambda: "已选择：<button>" in page_text(session), 10, "the picked element in the composer")
    screenshot(shell, "5-picked")
    queue(option_steps(EDITED))
    send_edit(session, "Make the title red")
    edit = wait_until(lambda: len(sockets()) == 2 and sockets()[1]["request"], 15, "the edit's request")
    assert edit["generationType"] == "update"
    assert edit["prompt"]["selectedElementHtml"] == '<button class="buy">Order</button>'
    wait_phase(session, "CODE_READY")
    wait_until(lambda: in_preview(session, "return document.getElementById('title')?.textContent") == "Red bakery",
               15, "the edited option in the preview")
    screenshot(shell, "6-edited")

    click(session, "下载代码")
    saved = wait_until(lambda: [p for p in downloads.glob("*.zip")], 20, "the zip")
    wait_until(lambda: zipfile.is_zipfile(saved[0]), 10, "the zip to be complete")
    with zipfile.ZipFile(saved[0]) as archive:
        assert archive.read("index.html").decode() == EDITED
    # Back a version through the versions list: the banner names it.
    click(session, "版本")
    wait_until(lambda: session.execute("return !!document.querySelector('li[aria-label=\"版本 1\"]')"), 10,
               "the versions list")
    screenshot(shell, "7-versions")
    session.execute("document.querySelector('li[aria-label=\"版本 1\"]').click()")
    click(session, "Back to editor")
    wait_until(lambda: "正在查看第 1 / 2 版" in page_text(session), 10, "the older version's banner")
    # The preview can still show the newer version for a moment after the banner changes.
    wait_until(lambda: in_preview(session, "return document.getElementById('title')?.textContent") == "Bakery", 10,
               "the older option in the preview")
    screenshot(shell, "8-older-version")
    settings = stored_settings(session)

    shell.close_window()
    assert shell.wait() == 0
    again = shells()
    session = again.connect()
    open_generator(session)
    wait_until(lambda: "文字描述" in page_text(session), 20, "the start screen")
    assert not consent_shown(session)
    assert stored_settings(session) == settings


def test_declining_the_terms_ends_the_program_and_stops_its_backend(shells):
    shell = shells()
    session = shell.connect()
    backend = shell.backend_children()
    assert len(backend) == 1
    open_generator(session)
    wait_until(lambda: consent_shown(session), 10, "the terms dialog")
    try:
        session.execute("setTimeout(() => [...document.querySelectorAll('button')]"
                        ".find(b => b.textContent.trim() === '不同意').click(), 0);")
    except Exception:  # noqa: BLE001 - the session may end with the window
        pass
    assert shell.wait() == 0
    assert shell.stdout.snapshot()[-1] == STOPPED
    assert not pid_alive(backend[0])
    assert not port_open(BACKEND_PORT)
