"""The account in the real program: the home's account menu reaches the account centre, the settings
and the help centre and logs out without a call; the account centre shows the bills and files an
invoice for a paid order, changes the phone with a code sent to the new one, and deactivates an
account with a balance after two confirmations."""
import urllib.error
import urllib.request

from conftest import wait_until
from platform_page import PLATFORM, click, control, fill, go, log_in, path, requests, script, shows, text


def test_the_account_menu_reaches_centre_settings_and_help_and_logs_out_locally(shells, platform):
    control("POST", "/__test__/seed", {"phone": "13912345678", "balance": 88})
    session = shells().connect()
    shows(session, "Orvane 图片转代码")
    log_in(session, "13912345678")
    shows(session, "余额 88 点", "header")
    account = "aside button[aria-label='账户 5678']"
    wait_until(lambda: script(session, "return !!document.querySelector(arguments[0])", account), 15,
               "the account button")

    for item, address, landed in [("个人中心", "/profile", "账单明细"), ("设置", "/settings", "应用主题"),
                                  ("帮助中心", "/help", "常见问题")]:
        script(session, "document.querySelector(arguments[0]).click()", account)
        click(session, item, "[role=menu][aria-label=账户菜单]")
        wait_until(lambda: path(session) == address, 10, f"the address {address}")
        shows(session, landed)
        session.execute("history.back()")
        wait_until(lambda: path(session) == "/", 10, "the home again")
        shows(session, "余额 88 点", "header")

    script(session, "document.querySelector(arguments[0]).click()", account)
    before = max((r["seq"] for r in requests()), default=0)
    click(session, "退出登录", "[role=menu]")
    wait_until(lambda: script(session, "return !!document.querySelector(\"aside button[aria-label='账户 未登录']\")"),
               10, "the logged-out account button")
    assert "登录" in text(session, "header")
    assert session.execute("return [localStorage.getItem('plo_token'), localStorage.getItem('plo_phone')]") == \
        [None, None]
    assert [r for r in requests() if r["seq"] > before] == []


PHONE = "13600001234"


def seed_and_log_in(shells):
    account = control("POST", "/__test__/seed", {"phone": PHONE, "balance": 120, "transactions": [
        {"type": "recharge", "amount": 100, "remark": "充值 100 点", "created_at": "2026-02-03T10:20:30Z"},
        {"type": "consume", "amount": -10, "remark": "生成网页", "created_at": "2026-02-04T11:21:31Z"}]})
    session = shells().connect()
    go(session, "/profile", "尚未登录")
    log_in(session, PHONE)
    shows(session, "136****1234", "[aria-label=账户]")
    return session, account


def open_row(session, label):
    script(session, "[...document.querySelectorAll('button')].find(b => b.textContent.startsWith(arguments[0]))"
                    ".click()", label)


def sent_code(session):
    """The last code the service sent, read from the page's own success line."""
    shows(session, "验证码已发送（开发模式：")
    return script(session, "return /验证码已发送（开发模式：(\\d+)）/.exec(document.body.textContent)[1]")


def test_the_account_centre_shows_the_bills_and_files_an_invoice_for_a_paid_order(shells, platform):
    session, account = seed_and_log_in(shells)
    shows(session, "+100", "[aria-label=账单明细]")
    bills = text(session, "[aria-label=账单明细]")
    assert "-10" in bills and "2026-02-04" in bills and "生成网页" in bills
    assert not script(session, "return !!document.querySelector('[aria-label=发票记录]')")

    # Something to invoice: one paid order.
    order = control("POST", "/api/pay/order", {"package": "vip98", "channel": "wechat"}, account["token"])
    control("POST", f"/__test__/orders/{order['order_no']}/pay")

    open_row(session, "发票申请")
    fill(session, '[role=dialog] input[placeholder="个人 / 企业名称"]', "测试公司")
    fill(session, '[role=dialog] input[placeholder="电子发票发送到此邮箱"]', "billing@example.test")
    click(session, "提交申请", "[role=dialog]")
    wait_until(lambda: script(session, "return !document.querySelector('[role=dialog]')"), 10,
               "the invoice dialog to close")
    shows(session, "发票申请已提交", "[role=status]")
    shows(session, "测试公司（¥98.00）", "[aria-label=发票记录]")
    shows(session, "待处理", "[aria-label=发票记录]")
    [sent] = requests("/api/user/invoice", "POST")
    assert sent["status"] == 200
    assert sent["body"]["title"] == "测试公司" and sent["body"]["email"] == "billing@example.test"


def test_a_phone_change_needs_a_code_sent_to_the_new_phone(shells, platform):
    session, _ = seed_and_log_in(shells)
    open_row(session, "换绑手机号")
    fill(session, '[role=dialog] input[placeholder="11 位手机号"]', "13600005678")
    click(session, "发送验证码", "[role=dialog]")
    code = sent_code(session)
    # The code went to 5678; the service refuses it for another phone, and the dialog stays.
    fill(session, '[role=dialog] input[placeholder="11 位手机号"]', "13600009999")
    fill(session, '[role=dialog] input[placeholder="6 位验证码"]', code)
    click(session, "确认换绑", "[role=dialog]")
    # The POST itself: its CORS preflight (204) is logged first.
    [refused] = wait_until(lambda: requests("/api/user/phone/change", "POST"), 10, "the refused change")
    assert refused["status"] >= 400
    wait_until(lambda: script(session, "return [...document.querySelectorAll('[role=alert]')]"
                                       ".some(a => a.textContent.trim() !== '')"), 10, "the refusal's message")
    assert script(session, "return !!document.querySelector('[role=dialog]')")

    fill(session, '[role=dialog] input[placeholder="11 位手机号"]', "13600005678")
    click(session, "确认换绑", "[role=dialog]")
    wait_until(lambda: script(session, "return !document.querySelector('[role=dialog]')"), 10, "the dialog to close")
    shows(session, "手机号已更换", "[role=status]")
    shows(session, "136****5678", "[aria-label=账户]")
    assert script(session, "return document.querySelector('header [title=个人中心]').textContent") == "5678"


def test_deactivating_an_account_with_a_balance_takes_two_confirmations_and_ends_the_session(shells, platform):
    session, account = seed_and_log_in(shells)
    # The login's code was sent moments ago; the service sends another to the same phone after 60 s.
    control("POST", "/__test__/clock", {"advance_s": 61})
    open_row(session, "账号注销")
    click(session, "发送验证码", "[role=dialog]")
    code = sent_code(session)
    fill(session, '[role=dialog] input[placeholder="6 位验证码"]', code)
    click(session, "确认注销", "[role=dialog]")
    shows(session, "你的账户仍有余额或有效会员权益，注销后将被自动放弃。", "[role=dialog]")
    click(session, "放弃权益并注销", "[role=dialog]")

    wait_until(lambda: path(session) == "/", 10, "the home")
    assert session.execute("return [localStorage.getItem('plo_token'), localStorage.getItem('plo_phone')]") == \
        [None, None]
    assert [r["body"] for r in requests("/api/user/deactivate", "POST")] == \
        [{"code": code, "force": False}, {"code": code, "force": True}]
    old = urllib.request.Request(PLATFORM + "/api/user/status", headers={"Authorization": f"Bearer {account['token']}"})
    try:
        urllib.request.urlopen(old, timeout=10)
        status = 200
    except urllib.error.HTTPError as e:
        status = e.code
    assert status == 401
