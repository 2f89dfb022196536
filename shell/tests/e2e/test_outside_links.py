"""Outside links in the real program: a web address that the interface's own page asks to open in a
new window, on the user's click, reaches the desktop's handler for web addresses (here a stand-in
that writes down what it was given); generated code, scripts without a click, blob addresses,
and forms open nothing. When the desktop cannot hand an address to a browser, the window's notice
bar says so with the address to copy."""
from accessibility import selected_text
from conftest import wait_until
from generator_page import ELEMENT, accept_terms, find, generate_page, open_generator, outside_mark, real_click
from platform_page import click, go, log_in, orders, script, shows
from test_downloads import screenshot, start_program

PHONE = "13700005678"


PAGE_PARTS = """
    document.body.insertAdjacentHTML('beforeend', `
      <div id="parts" style="position:fixed;top:0;left:0;z-index:99999;background:#fff">
        <button id="by-open" onclick="window.open('https://pay.example.com/gateway?order=7&sign=a%2Fb',
          '_blank', 'noopener,noreferrer')">open</button>
        <button id="by-escapes" onclick="window.open(
          'https://pay.example.com/gateway?order=8&sign=ab%7Ecd&return=https%3A%2F%2Fshop.example.com%2F%7Eu',
          '_blank', 'noopener,noreferrer')">escapes</button>
        <a id="by-link" href="https://help.example.com/faq" target="_blank" rel="noopener">link</a>
        <button id="by-blob" onclick="window.open(URL.createObjectURL(new Blob(['x'], {type: 'text/html'})),
          '_blank')">blob</button>
        <form id="by-form" method="POST" action="https://codepen.example.com/pen/define" target="_blank">
          <button id="by-form-send">form</button></form>
        <iframe id="generated" sandbox="allow-scripts allow-popups" style="width:300px;height:80px" srcdoc='
          <a id="frame-link" href="https://generated.example.com/" target="_blank">frame link</a>
          <button id="frame-open" onclick="window.open(&quot;https://generated.example.com/open&quot;)">frame open</button>'>
        </iframe>
      </div>`);
"""


def test_the_interfaces_web_addresses_open_in_the_browser_on_a_click_and_nothing_else_does(shells, opened):
    session = shells().connect()
    wait_until(lambda: session.execute("return document.getElementById('root')?.childElementCount > 0"), 60,
               "the interface to mount")
    session.execute(PAGE_PARTS)

    # Refused: a script without the user, a blob address, a form, generated code. (A middle click
    # cannot be made here: the driver's pointer actions release every button as the main one.)
    session.execute("window.open('https://no-click.example.com/', '_blank')")
    real_click(session, "#by-blob")
    real_click(session, "#by-form-send")
    frame = find(session, "#generated")
    session._call("POST", "/frame", {"id": {ELEMENT: frame[ELEMENT]}})
    try:
        real_click(session, "#frame-link")
        real_click(session, "#frame-open")
    finally:
        session._call("POST", "/frame/parent", {})

    # Opened: the page's own window.open and its link aimed at a new window, each on a click; an
    # escaped "~" (as URL encoders write it) reaches the browser plainly, the escaped "/" and ":"
    # as they are.
    real_click(session, "#by-open")
    real_click(session, "#by-escapes")
    real_click(session, "#by-link")
    wanted = ["https://pay.example.com/gateway?order=7&sign=a%2Fb",
              "https://pay.example.com/gateway?order=8&sign=ab~cd&return=https%3A%2F%2Fshop.example.com%2F~u",
              "https://help.example.com/faq"]
    wait_until(lambda: len(opened()) >= len(wanted), 15, "the three addresses at the desktop's handler")
    # Anything refused above would have arrived before this one.
    outside_mark(session, opened)
    assert opened() == wanted + ["https://mark.example.com/after"]
    assert session.url().startswith("orvane://localhost/")
    assert len(session._call("GET", "/window/handles")) == 1


# Sent by the page's own script, not through window.open: the listener takes what it is given.
SEND_ITSELF = """
    const [addresses] = arguments;
    const button = document.createElement('button');
    button.id = 'send-itself';
    button.textContent = 'send';
    button.style.cssText = 'position:fixed;top:0;left:0;z-index:99999';
    button.onclick = () => addresses.forEach((detail) =>
        document.dispatchEvent(new CustomEvent('orvane-outside-request', {detail})));
    document.body.appendChild(button);
"""


def test_an_address_outside_ascii_that_a_page_script_sends_itself_opens_nothing(shells, opened):
    session = shells().connect()
    wait_until(lambda: session.execute("return document.getElementById('root')?.childElementCount > 0"), 60,
               "the interface to mount")
    hostile = ["https://exa\u200bmple.com/", "https://example.com/\u202egnp.exe", "https://example.com/a\u0085b",
               "https://example.com/a\u00a0b", "https://pay.example.com\u00a0.evil.example/"]
    # The last one, in ASCII form, marks the end: the messages reach the shell in order.
    session.execute(SEND_ITSELF, hostile + ["https://help.example.com/after"])
    real_click(session, "#send-itself")
    wait_until(lambda: opened(), 15, "the ASCII address at the desktop's handler")
    # As above: anything that went through would have arrived before this one.
    outside_mark(session, opened)
    assert opened() == ["https://help.example.com/after", "https://mark.example.com/after"]


def test_the_alipay_payment_page_opens_in_the_browser(shells, platform, opened):
    session = shells().connect()
    go(session, "/help", "常见问题")
    log_in(session, PHONE)
    click(session, "充值", "header")
    shows(session, "充值中心", "[role=dialog]")
    click(session, "支付宝", "[role=dialog]")
    script(session, "[...document.querySelectorAll('[role=dialog] button')]"
                    ".find(b => b.textContent.includes('基础月卡')).click()")
    shows(session, "在浏览器中打开支付宝支付页", "[role=dialog]")
    [order] = orders(PHONE)
    assert order["pay_url"].startswith("http")
    real_click(session, "//button[normalize-space()='在浏览器中打开支付宝支付页']", using="xpath")
    wait_until(lambda: opened() == [order["pay_url"]], 15, "the payment page at the desktop's handler")


def test_a_link_in_the_generated_preview_stays_refused(shells, stand_in, opened):
    session = shells().connect()
    open_generator(session)
    accept_terms(session)
    generate_page(session, '<!doctype html><html><body><a id="away" href="https://generated.example.com/"'
                           ' target="_blank" style="font-size:40px">away</a></body></html>')
    frame = find(session, "#preview-desktop")
    session._call("POST", "/frame", {"id": {ELEMENT: frame[ELEMENT]}})
    try:
        wait_until(lambda: session.execute("return !!document.getElementById('away')"), 15, "the generated link")
        real_click(session, "#away")
    finally:
        session._call("POST", "/frame/parent", {})
    outside_mark(session, opened)
    assert opened() == ["https://mark.example.com/after"]


CAROUSEL = "section[aria-label=产品轮播]"
SLIDE = f"return document.querySelector('{CAROUSEL} [data-slide]')?.getAttribute('data-slide')"
SISTER_PRODUCTS = {"2": "https://keyweft.orvane.example/", "3": "https://agentwarp.orvane.example/"}
NOT_OPENED = "打开链接失败，请复制地址到浏览器中打开："
HANDED = "cannot hand the address to the desktop: "
# A payment page's signed address can be this long; the bar must not widen the window for it.
LONG_ADDRESS = "https://pay.example.com/gateway?order=9&sign=" + "0123456789abcdef" * 300

MORE_PARTS = """
    document.body.insertAdjacentHTML('beforeend', `
      <div style="position:fixed;top:0;left:0;z-index:99999;background:#fff">
        <a id="with-password" href="https://user:secret@pay.example.com/" target="_blank">refused</a>
        <button id="long">long</button>
      </div>`);
    const [address] = arguments;
    document.getElementById('long').onclick = () => window.open(address, '_blank', 'noopener');
"""


def test_an_address_the_desktop_cannot_hand_to_a_browser_is_told_in_the_bar_to_copy(shells, desktop, no_handlers):
    # No browser installed. (A browser whose program fails once started is not told: the desktop
    # starts it through a helper of its own and learns nothing of it.)
    shell, session, shown, env = start_program(shells, desktop, no_handlers)
    wait_until(lambda: session.execute(SLIDE), 30, "the carousel")
    session.execute(f"document.querySelectorAll('{CAROUSEL} [role=button]')[1].click()")
    wait_until(lambda: session.execute(SLIDE) == "2", 10, "the second slide")
    real_click(session, "//section[@aria-label='产品轮播']//button[normalize-space()='了解详情']", using="xpath")
    # The pointer over the carousel holds it still: the slide now is the one clicked.
    address = SISTER_PRODUCTS[session.execute(SLIDE)]

    wait_until(lambda: NOT_OPENED in shown() and address in shown(), 15, "the notice with the address")
    screenshot(shell, "link-not-opened")
    assert selected_text(env, shell.proc.pid, address) == address, "the address can be selected whole"
    wait_until(lambda: [line for line in shell.stderr.snapshot() if line.startswith(HANDED)], 5,
               "the reason on stderr")

    # A refused address reaches neither the desktop nor the bar; a long one keeps the window's size.
    size = {key: shell.window_info()[key] for key in ("width", "height")}
    session.execute(MORE_PARTS, LONG_ADDRESS)
    real_click(session, "#with-password")
    real_click(session, "#long")
    wait_until(lambda: LONG_ADDRESS in shown(), 15, "the notice with the long address")
    assert NOT_OPENED in shown() and address not in shown()
    assert {key: shell.window_info()[key] for key in ("width", "height")} == size
    screenshot(shell, "long-link-not-opened")
    assert selected_text(env, shell.proc.pid, LONG_ADDRESS) == LONG_ADDRESS
    handed = wait_until(lambda: [line for line in shell.stderr.snapshot() if line.startswith(HANDED)][1:], 5,
                        "the second reason on stderr")
    assert len(handed) == 1, "the refused address went to the desktop"
