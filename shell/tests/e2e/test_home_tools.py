"""The home with a published configuration in the real program: its banner, footer and cards (a
picture icon from the service included), the configuration cached for the next start, search
narrowing the cards, and a pinned tool that survives a reload and opens its tool; a hostile
configuration shows as text and runs nothing."""
from conftest import after_frames, wait_until
from generator_page import outside_mark
from platform_page import TINY_PNG, fill, publish, reload, requests, script, shows, upload_picture

CARDS = "return [...document.querySelectorAll('main article h3')].map(h => h.textContent)"


def tool(id, **fields):
    return {"id": id, "name": f"工具 {id}", "description": f"介绍 {id}", "features": ["特性一"], "icon": "box",
            "iconColor": "#0E9F6E", "path": "/tools/pictoloom", "status": "online", "priceNote": "1 点/次",
            "sort": 1, **fields}


def test_the_published_home_searches_and_a_pinned_tool_survives_a_reload(shells, platform):
    picture = upload_picture(TINY_PNG)
    publish({"banner": {"title": "维墨工具台", "subtitle": "测试用的副标题"},
             "tools": [tool("a", name="截图织码", icon={"type": "image", "value": picture}),
                       tool("b", name="文案魔杖", description="写 COPY"), tool("c")],
             "footer": {"copyright": "© 2026 测试版权", "icp": "测试备案号"}})
    session = shells().connect()
    wait_until(lambda: script(session, "return document.querySelector('main h1')?.textContent") == "维墨工具台",
               20, "the published banner")
    shows(session, "测试用的副标题")
    shows(session, "© 2026 测试版权")
    assert script(session, CARDS) == ["截图织码", "文案魔杖", "工具 c"]
    assert script(session, "return document.querySelector('[data-testid=tool-count]').textContent") == "3"
    # The service's picture loads into the local page.
    wait_until(lambda: script(session, "const img = document.querySelector('main article img');"
                                       " return img && img.src === arguments[0] && img.naturalWidth > 0", picture),
               15, "the card's picture")
    gets = requests("/api/platform/config", "GET")
    assert len(gets) == 1 and "authorization" not in gets[0]["headers"]
    cached = script(session, "return JSON.parse(localStorage.getItem('orvane-cloud-config-v2') || '{}')")
    assert cached["banner"]["title"] == "维墨工具台"

    for query, cards in [("copy", ["文案魔杖"]), ("没有这个", []), ("", ["截图织码", "文案魔杖", "工具 c"])]:
        fill(session, "input[aria-label=搜索工具]", query)
        wait_until(lambda: script(session, CARDS) == cards, 10, f"the cards for {query!r}")
    fill(session, "input[aria-label=搜索工具]", "没有这个")
    assert script(session, "return !!document.querySelector('[data-testid=coming-soon]')")
    fill(session, "input[aria-label=搜索工具]", "")

    script(session, "[...document.querySelectorAll('aside button')].find(b => b.textContent.trim() === '添加工具')"
                    ".click()")
    wait_until(lambda: script(session, "return !!document.querySelector('ul[aria-label=添加工具列表]')"), 10,
               "the add list")
    script(session, "[...document.querySelectorAll('ul[aria-label=添加工具列表] button')]"
                    ".find(b => b.textContent.trim() === '文案魔杖').click()")
    mine = "return [...document.querySelectorAll('ul[aria-label=我的工具] li button:first-child')]" \
           ".map(b => b.textContent.trim())"
    wait_until(lambda: script(session, mine) == ["文案魔杖"], 10, "the pinned tool")
    reload(session)
    wait_until(lambda: script(session, mine) == ["文案魔杖"], 30, "the pinned tool after the reload")
    assert session.execute("return localStorage.getItem('tessel-my-tools')") == '["b"]'
    script(session, "document.querySelector('ul[aria-label=我的工具] li button').click()")
    wait_until(lambda: session.execute("return location.pathname") == "/tools/pictoloom", 10, "the tool's address")


def test_a_hostile_configuration_changes_nothing_and_runs_nothing(shells, platform, opened):
    hostile = '<img src=x onerror="window.__hit=1"><script>window.__hit=2</script>'
    publish({"banner": {"title": hostile, "subtitle": "</p><script>window.__hit=6</script>"},
             "tools": [tool("evil", name=hostile, icon={"type": "url", "value": "javascript:window.__hit=3"},
                            iconColor="red;background-image:url(javascript:window.__hit=4)",
                            path="javascript:window.__hit=5"),
                       tool("away", name="别处", path="//evil.example/steal")],
             "footer": {"copyright": hostile}})
    session = shells().connect()
    wait_until(lambda: script(session, "return document.querySelector('main h1')?.textContent") == hostile, 20,
               "the published banner, as text")
    assert script(session, CARDS) == [hostile, "别处"]
    assert script(session, "return [document.querySelectorAll('main img').length,"
                           " document.querySelectorAll('script:not([src])').length]") == [0, 0]
    for index in (0, 1):
        script(session, "[...document.querySelectorAll('main article')][arguments[0]].querySelector('button').click()",
               index)
    # An address the shell does open, asked for after the cards' clicks, has gone through by now
    # (and the page has drawn since): whatever they set going would have too.
    outside_mark(session, opened)
    after_frames(session)
    assert opened() == ["https://mark.example.com/after"]
    assert session.execute("return location.href") == "orvane://localhost/"
    assert script(session, "return window.__hit") is None
    assert script(session, "return performance.getEntriesByType('resource').map(e => e.name)"
                           ".filter(n => n.includes('evil.example') || n.startsWith('javascript:'))") == []
