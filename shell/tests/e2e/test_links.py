"""Every route of the interface, every link inside it and every tool of the default configuration
shows a page in the real program; an unknown route shows nothing but the toast area; the terms
dialog's links open the help tabs and come back to it."""
import re

from conftest import HERE, open_route, wait_until
from generator_page import accept_terms, consent_shown, open_generator, page_text
from platform_page import control

PATHS = HERE.parents[2] / "frontend" / "src" / "shared" / "paths.ts"
SHOWN = "return document.getElementById('root')?.innerText.trim() ?? ''"
IN_APP_LINKS = """return [...document.querySelectorAll('a[href]')].map(a => new URL(a.href, location.href))
    .filter(url => url.origin === location.origin).map(url => url.pathname + url.search)"""


def test_every_route_link_and_default_tool_shows_a_page_and_an_unknown_route_shows_nothing(shells, platform):
    routes = re.findall(r':\s*"(/[^"]*)"', PATHS.read_text("utf-8"))
    tools = [tool["path"] for tool in control("GET", "/api/platform/config")["config"]["tools"]]
    assert "/" in routes and tools
    session = shells().connect()

    # Without stored settings, so the generator's first-use dialog and its links are there too.
    todo, seen, empty = routes + tools, set(), []
    while todo:
        target = todo.pop(0)
        if target in seen:
            continue
        seen.add(target)
        open_route(session, target)
        wait_until(lambda: session.execute("return location.pathname + location.search") == target, 10, target)
        try:
            wait_until(lambda: session.execute(SHOWN) != "", 5, f"{target} to show something")
        except AssertionError:
            empty.append(target)
        todo += session.execute(IN_APP_LINKS)
    assert empty == [], f"pages that show nothing (visited: {', '.join(sorted(seen))})"

    open_route(session, "/no/such/page")
    wait_until(lambda: session.execute(SHOWN) == "", 10, "the unknown route to show nothing")
    assert session.execute("return document.querySelectorAll('#root a, #root button, #root img').length") == 0


def test_the_terms_dialog_links_to_the_help_tabs_and_comes_back_and_escape_keeps_it(shells):
    session = shells().connect()
    open_generator(session)
    for tab, heading in [("terms", "Orvane AI 管理 用户协议"), ("privacy", "隐私政策")]:
        wait_until(lambda: consent_shown(session), 15, "the terms dialog")
        session.execute("[...document.querySelectorAll('[role=alertdialog] button')]"
                        ".find(b => b.textContent.startsWith(arguments[0])).click()",
                        "《用户协议》" if tab == "terms" else "《隐私政策》")
        wait_until(lambda: session.execute("return location.pathname + location.search") == f"/help?tab={tab}", 10,
                   f"the help centre's {tab} tab")
        wait_until(lambda: heading in page_text(session), 10, f"the {tab} text")
        session.execute("history.back()")
        wait_until(lambda: session.execute("return location.pathname") == "/tools/pictoloom", 10, "the generator")
    wait_until(lambda: consent_shown(session), 15, "the terms dialog again")
    session._call("POST", "/actions", {"actions": [{"type": "key", "id": "keyboard", "actions": [
        {"type": "keyDown", "value": "\ue00c"}, {"type": "keyUp", "value": "\ue00c"}]}]})
    session._call("DELETE", "/actions")
    session.execute_async("requestAnimationFrame(() => requestAnimationFrame(arguments[0]))")
    assert consent_shown(session)
    accept_terms(session)
    assert '"isTermOfServiceAccepted":true' in session.execute("return localStorage.getItem('setting')")
