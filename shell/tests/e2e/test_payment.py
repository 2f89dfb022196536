"""Points in the real program: an SMS login in a page header's strip, a package bought with the payment code drawn
in the page, and the paid order refreshing the strip; the session outlives a reload. An order the
payment side closes ends the watch and says so."""
import base64
import subprocess

from conftest import wait_until
from platform_page import click, control, go, log_in, orders, reload, requests, script, shows, text

PHONE = "13700001234"


def scan(png, folder):
    """What a phone reads from the shown picture."""
    picture = folder / "code.png"
    picture.write_bytes(png)
    out = subprocess.run(["zbarimg", "--raw", "-q", str(picture)], capture_output=True, text=True, timeout=30)
    return out.stdout.strip()


def open_recharge(session):
    go(session, "/help", "常见问题")
    log_in(session, PHONE)
    shows(session, "0 点", "header")
    click(session, "充值", "header")
    shows(session, "充值中心", "[role=dialog]")


def pick_package(session, name):
    script(session, "[...document.querySelectorAll('[role=dialog] button')]"
                    ".find(b => b.textContent.includes(arguments[0])).click()", name)


def test_sms_login_then_a_bought_package_draws_its_code_and_the_paid_order_refreshes_the_strip(
        shells, platform, tmp_path):
    session = shells().connect()
    open_recharge(session)
    shows(session, "免费剩 3 次", "header")
    shows(session, "¥98", "[role=dialog]")
    click(session, "抖音支付", "[role=dialog]")
    pick_package(session, "基础月卡")
    src = wait_until(lambda: script(session, "const img = document.querySelector('[role=dialog] img');"
                                             " return img && img.alt === '抖音支付二维码' && img.complete"
                                             " && img.naturalWidth > 0 && img.src"), 15, "the payment code")
    shows(session, "请使用抖音扫码支付", "[role=dialog]")
    [order] = orders(PHONE)
    assert order["channel"] == "douyin"
    assert src.startswith("data:image/png;base64,")
    assert scan(base64.b64decode(src.split(",", 1)[1]), tmp_path) == order["code_url"]

    control("POST", f"/__test__/orders/{order['order_no']}/pay")
    shows(session, "98 点", "header")
    shows(session, "月卡会员", "header")
    assert "免费剩" not in text(session, "header")
    # Back on the packages; the dialog stays open.
    wait_until(lambda: script(session, "return !document.querySelector('[role=dialog] img')"
                                       " && !!document.querySelector('[role=dialog]')"), 10, "the packages again")

    # The credential goes out as a bearer token and is stored sealed, never in the clear.
    gets = [r for r in requests("/api/user/status", "GET") if r["status"] == 200]
    token = gets[-1]["headers"]["authorization"].removeprefix("Bearer ")
    assert len(token) > 8
    stored = session.execute("return localStorage.getItem('plo_token')")
    assert stored and token not in stored
    assert base64.b64encode(token.encode()).decode()[:12] not in stored

    reload(session)
    shows(session, "98 点", "header", timeout=30)


def test_an_order_the_payment_side_closes_ends_the_watch_and_says_so(shells, platform):
    session = shells().connect()
    open_recharge(session)
    pick_package(session, "基础月卡")
    wait_until(lambda: script(session, "return document.querySelector('[role=dialog] img')?.alt") == "微信支付二维码",
               15, "the payment code")
    [order] = orders(PHONE)
    control("POST", f"/__test__/orders/{order['order_no']}/end", {"status": "closed"})
    wait_until(lambda: script(session, "return document.querySelector('[role=dialog] [role=alert]')?.textContent")
               == "订单已关闭，请重新选择", 20, "the closed order's message")
    assert not script(session, "return document.querySelector('[role=dialog] img')")
    assert script(session, "return [...document.querySelectorAll('[role=dialog] button')]"
                           ".find(b => b.textContent.includes('基础月卡')).disabled") is False
    assert "0 点" in text(session, "header")
