"""Refusals in the real program: a wrong login code and an order the payment side refuses keep their
dialogs open with the service's words; in the console a non-operator's publish, an upload over 2 MB and
a file that is no picture are refused, and the service keeps what it had."""
from conftest import wait_until
from generator_page import real_click
from platform_page import (OPERATOR, PANEL, STATUS, TINY_PNG, click, control, element, fill, fill_labelled, go,
                           log_in, orders, reload, requests, script, shows)

PHONE = "13912345678"
ALERT = "return document.querySelector('[role=dialog] [role=alert]')?.textContent"


def dialog_open(session):
    return script(session, "return !!document.querySelector('[role=dialog]')")


def test_a_refused_code_and_a_refused_order_keep_the_dialog_with_the_services_words(shells, platform):
    session = shells().connect()
    go(session, "/help", "常见问题")
    click(session, "登录", "header")
    fill(session, '[role=dialog] input[placeholder="请输入手机号"]', PHONE)
    click(session, "发送验证码", "[role=dialog]")
    shows(session, "开发模式验证码：", "[role=dialog]")
    code = script(session, "return /开发模式验证码：(\\d+)/.exec(document.querySelector('[role=dialog]').textContent)[1]")
    fill(session, '[role=dialog] input[placeholder="请输入验证码"]', "111111" if code == "000000" else "000000")
    click(session, "登录 / 注册", "[role=dialog]")
    wait_until(lambda: script(session, ALERT) == "验证码错误", 15, "the refused code's message")
    assert dialog_open(session)
    assert not session.execute("return localStorage.getItem('plo_token')")

    # The right code still logs in from the same dialog.
    fill(session, '[role=dialog] input[placeholder="请输入验证码"]', code)
    click(session, "登录 / 注册", "[role=dialog]")
    wait_until(lambda: not dialog_open(session), 15, "the login dialog to close")
    shows(session, "0 点", "header")

    click(session, "充值", "header")
    shows(session, "旗舰月卡", "[role=dialog]")
    control("POST", "/__test__/faults", {"path": "/api/pay/order", "method": "POST", "status": 503,
                                         "detail": "支付通道维护中", "times": 1})
    pick = "[...document.querySelectorAll('[role=dialog] button')].find(b => b.textContent.includes('旗舰月卡'))"
    script(session, f"{pick}.click()")
    wait_until(lambda: script(session, ALERT) == "支付通道维护中", 15, "the refused order's message")
    assert script(session, f"return {pick}.disabled") is False
    assert not script(session, "return document.querySelector('[role=dialog] img')")
    assert orders(PHONE) == []
    assert [r["status"] for r in requests("/api/pay/order", "POST")] == [503]


def test_the_console_refuses_a_non_operators_publish_and_uploads_no_picture_or_over_2_mb(
        shells, platform, tmp_path):
    before = control("GET", "/api/platform/config")["config"]
    session = shells().connect()
    wait_until(lambda: session.execute("return document.getElementById('root')?.childElementCount > 0"), 60,
               "the interface to mount")
    session.navigate("orvane://localhost/console.html")
    wait_until(lambda: session.execute(STATUS) == "已从云端加载最新配置", 20, "the loaded configuration")
    log_in(session, PHONE, None)

    script(session, "document.querySelector('[data-testid=canvas] h1').click()")
    fill_labelled(session, "Banner 标题", "不该发布的标题", PANEL)
    click(session, "保存并发布")
    wait_until(lambda: session.execute(STATUS) == "保存失败：云端错误", 15, "the refused publish")
    assert script(session, "return document.querySelector('[data-testid=canvas] h1').textContent") == "不该发布的标题"
    assert control("GET", "/api/platform/config")["config"] == before
    assert [r["status"] for r in requests("/api/platform/config", "PUT")] == [403]

    # Logged out there is no token at all: the same refusal.
    click(session, "账户 5678")
    click(session, "退出登录")
    wait_until(lambda: not session.execute("return localStorage.getItem('plo_token')"), 10, "the logout")
    click(session, "保存并发布")
    wait_until(lambda: len(requests("/api/platform/config", "PUT")) == 2, 15, "the second publish")
    wait_until(lambda: session.execute(STATUS) == "保存失败：云端错误", 15, "the second refusal")
    assert "authorization" not in requests("/api/platform/config", "PUT")[1]["headers"]
    assert control("GET", "/api/platform/config")["config"] == before

    # The login dialog keeps its resend countdown while the page lives: a new page for the operator.
    reload(session)
    wait_until(lambda: session.execute(STATUS) == "已从云端加载最新配置", 20, "the reloaded console")
    log_in(session, OPERATOR, None)
    script(session, "document.querySelector('[data-testid=canvas] [data-edit-region=tool-icon]').click()")
    shows(session, "工具图标", PANEL)
    real_click(session, "//*[@role='tab'][normalize-space()='上传图片']", "xpath")
    big = tmp_path / "big.png"
    big.write_bytes(TINY_PNG + bytes(3 * 1024 * 1024))
    notes = tmp_path / "notes.png"
    notes.write_bytes(b"just some text\n")
    for path, refusal in ((big, "图片不能超过 2MB"), (notes, "仅支持 PNG、JPEG、GIF、WebP、SVG 或 ICO 图片")):
        session._call("POST", f"/element/{element(session, '[data-testid=icon-file]')}/value", {"text": str(path)})
        wait_until(lambda: session.execute(STATUS) == refusal, 15, f"the refusal of {path.name}")
    shows(session, "内置图标：image", PANEL)
    assert control("GET", "/api/platform/config")["config"] == before
