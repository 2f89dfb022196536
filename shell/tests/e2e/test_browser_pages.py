"""The preview's "新标签页打开" and the code tab's "在 CodePen 中打开" in the real program: each
press hands the desktop's web browser (a stand-in set for https addresses; HTML files belong to an
editor) a file the program wrote in its cache folder, readable by the user alone: the shown code as
a page of its own, or a page whose form posts the code to CodePen. A page script without the
user's press gets nothing written. With no browser, the notice bar says so and no file is left."""
import json
import os
import time
from html.parser import HTMLParser
from pathlib import Path

from conftest import IDENTIFIER, wait_until
from generator_page import accept_terms, generate_page, open_generator, outside_mark, real_click
from test_downloads import screenshot, start_program

# Characters that would end an attribute or a script if written as they are.
CODE = ('<!doctype html><html><head><meta charset="utf-8">'
        '<script src="https://unpkg.com/@babel/standalone@7.0.0/babel.min.js"></script></head>'
        '<body><h1 id="part">新标签页 "double" &amp; \'single\' </script></h1><a href="#part">part</a></body></html>')
PINNED = CODE.replace("@babel/standalone@7.0.0", "@babel/standalone@7.25.6")
NEW_TAB = "button[aria-label='新标签页打开']"
CODE_TAB = "//*[@role='tab'][normalize-space()='代码']"
CODEPEN = "//button[contains(normalize-space(), '中打开')]"
PAGE_NOT_OPENED = "打开浏览器失败，页面未能在新标签页中打开"
CODEPEN_NOT_OPENED = "打开浏览器失败，代码未能在 CodePen 中打开"
NO_PRESS = """for (const [type, detail] of [['orvane-browser-page', '<p>no press</p>'], ['orvane-browser-codepen', '{}']])
    document.dispatchEvent(new CustomEvent(type, {detail}));"""
# A button whose press sends a text of the given length, as the interface's buttons send theirs.
PRESS_TO_SEND = """
    const [type, length] = arguments;
    const button = document.createElement('button');
    button.id = 'e2e-send';
    button.textContent = 'send';
    button.style.cssText = 'position:fixed;top:0;left:0;z-index:2147483647';
    button.onclick = () => document.dispatchEvent(new CustomEvent(type, {detail: 'a'.repeat(length)}));
    document.body.appendChild(button);
"""
TOO_LARGE = "cannot hand the page to the browser: the code is too large"
NO_BROWSER = "cannot hand the address to the desktop: no web browser handles https addresses"


def pages_folder(home):
    return home["cache"] / IDENTIFIER / "browser-pages"


def pages_in(home):
    folder = pages_folder(home)
    return sorted(p.name for p in folder.iterdir()) if folder.exists() else []


class FormReader(HTMLParser):
    def __init__(self):
        super().__init__()
        self.forms, self.inputs, self.buttons, self.scripts = [], [], [], []
        self._in_script = False

    def handle_starttag(self, tag, attrs):
        {"form": self.forms, "input": self.inputs, "button": self.buttons}.get(tag, []).append(dict(attrs))
        self._in_script = tag == "script"

    def handle_data(self, data):
        if self._in_script:
            self.scripts.append(data)


def generated(session):
    open_generator(session)
    accept_terms(session)
    generate_page(session, CODE)


def test_the_new_tab_hands_the_browser_a_private_page_of_the_shown_code(shells, stand_in, browser, home):
    # What an earlier run left: an aged page goes at start, anything not the program's stays.
    folder = pages_folder(home)
    folder.mkdir(parents=True, mode=0o700)
    aged = folder / "page-0123456789abcdef.html"
    aged.write_text("old")
    os.utime(aged, (time.time() - 3600, time.time() - 3600))
    (folder / "notes.txt").write_text("keep")

    shell = shells()
    session = shell.connect()
    wait_until(lambda: session.execute("return document.getElementById('root')?.childElementCount > 0"), 60,
               "the interface to mount")
    # A page script while the user has pressed nothing yet: nothing written, nothing handed over.
    # (The shell takes the page's requests in order: the mark's came after it.)
    session.execute(NO_PRESS)
    outside_mark(session, browser.opened)
    assert pages_in(home) == ["notes.txt"]
    assert browser.opened() == ["https://mark.example.com/after"]

    generated(session)
    real_click(session, NEW_TAB)
    [page] = wait_until(lambda: browser.opened()[1:], 15, "the page at the browser")
    screenshot(shell, "new-tab-handed")
    assert Path(page).parent == folder
    content, mode, folder_mode = browser.file(page)
    # The pinned code, without the interface's base element: the browser cannot load that origin.
    assert content == b"\xef\xbb\xbf" + PINNED.encode()
    assert (mode, folder_mode) == ("600", "700")
    assert browser.edited() == [], "the page went to the program for HTML files"

    # A text over the shell's bound, on a press: refused and said, nothing written.
    session.execute(PRESS_TO_SEND, "orvane-browser-page", 32 * 1024 * 1024 + 1)
    real_click(session, "#e2e-send")
    wait_until(lambda: TOO_LARGE in shell.stderr.snapshot(), 15, "the refusal of the large text")
    assert pages_in(home) == ["notes.txt", Path(page).name] and len(browser.opened()) == 2


def test_codepen_hands_the_browser_a_private_page_whose_form_posts_the_code(shells, stand_in, browser, home):
    shell = shells()
    session = shell.connect()
    generated(session)
    real_click(session, CODE_TAB, using="xpath")
    real_click(session, CODEPEN, using="xpath")
    [form_page] = wait_until(lambda: browser.opened(), 15, "the CodePen page at the browser")
    screenshot(shell, "codepen-handed")
    assert Path(form_page).parent == pages_folder(home)
    content, mode, _ = browser.file(form_page)
    assert mode == "600"
    reader = FormReader()
    reader.feed(content.decode())
    assert reader.forms == [{"id": "prefill", "method": "POST", "action": "https://codepen.io/pen/define"}]
    [data] = [i for i in reader.inputs if i.get("name") == "data"]
    assert data["type"] == "hidden"
    prefill = json.loads(data["value"])
    assert (prefill["html"], prefill["editors"], prefill["layout"]) == (CODE, "100", "left")
    assert [b.get("type") for b in reader.buttons] == ["submit"]
    assert any(".submit()" in s for s in reader.scripts)
    assert browser.edited() == [], "the page went to the program for HTML files"


def test_with_no_browser_the_notice_bar_says_so_and_no_page_is_left(shells, desktop, no_handlers, stand_in, home):
    shell, session, shown, _ = start_program(shells, desktop, no_handlers)
    generated(session)

    real_click(session, NEW_TAB)
    wait_until(lambda: PAGE_NOT_OPENED in shown(), 15, "the notice that the page did not open")
    screenshot(shell, "new-tab-not-opened")
    assert pages_in(home) == []

    real_click(session, CODE_TAB, using="xpath")
    real_click(session, CODEPEN, using="xpath")
    wait_until(lambda: CODEPEN_NOT_OPENED in shown(), 15, "the notice that CodePen did not open")
    screenshot(shell, "codepen-not-opened")
    assert PAGE_NOT_OPENED not in shown()
    assert pages_in(home) == []
    assert [line for line in shell.stderr.snapshot() if line == NO_BROWSER] == [NO_BROWSER] * 2
