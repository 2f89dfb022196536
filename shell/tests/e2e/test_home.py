"""The platform home in the real program: it is the first page, and its generator card opens
the generator. No platform service runs here, so the home shows its built-in configuration."""
from conftest import wait_until


def text_of(session, selector):
    return session.execute(
        "const el = document.querySelector(arguments[0]); return el ? el.textContent : null;", selector)


def test_home_is_the_first_page_and_its_generator_card_opens_the_generator(shells):
    session = shells().connect()
    assert session.url() == "orvane://localhost/"
    wait_until(lambda: text_of(session, "main h1") == "Orvane AI 管理 · 工具平台", 15, "the home's banner")
    cards = session.execute(
        "return [...document.querySelectorAll('article')].map(a => [a.querySelector('h3').textContent,"
        " a.querySelector('button').textContent])")
    assert cards == [["Orvane 图片转代码", "添加工具"]]

    session.execute("document.querySelector('article button').click()")
    wait_until(lambda: session.execute("return location.pathname") == "/tools/pictoloom", 10,
               "the generator's address")
    wait_until(lambda: session.execute("return !!document.querySelector('[data-testid=generator-page]')"),
               20, "the generator page")
    assert session.url() == "orvane://localhost/tools/pictoloom"
    assert text_of(session, "article") is None
