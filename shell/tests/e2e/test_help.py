"""The help centre in the real program: it opens on the tab the address names and keeps it across a
reload; the page itself calls nothing (only the header strip asks the service)."""
from conftest import wait_until
from generator_page import real_click
from platform_page import control, go, path, reload, requests, script, shows

SELECTED = "return document.querySelector('[role=tab][aria-selected=true]')?.textContent.trim()"


def test_the_help_centre_opens_on_the_tab_in_the_address_and_keeps_it_across_a_reload(shells, platform):
    session = shells().connect()
    wait_until(lambda: requests("/api/platform/config"), 15, "the home's configuration call")
    control("POST", "/__test__/log/clear")
    go(session, "/help?tab=privacy", "更新日期：2026-08-29 · 生效日期：2026-08-29")
    assert session.execute(SELECTED) == "隐私政策"
    assert script(session, "return [...document.querySelectorAll('h2')].map(h => h.textContent)") == ["隐私政策"]

    real_click(session, "//*[@role='tab'][normalize-space()='用户协议']", "xpath")
    shows(session, "Orvane AI 管理 用户协议")
    shows(session, "9. 法律适用与争议解决")
    assert path(session) == "/help?tab=privacy"
    reload(session)
    wait_until(lambda: session.execute(SELECTED) == "隐私政策", 30, "the address's tab after the reload")
    shows(session, "更新日期：2026-08-29")
    assert {r["path"] for r in requests()} <= {"/api/user/status"}
