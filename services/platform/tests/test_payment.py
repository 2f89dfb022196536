import datetime as dt

import pytest

PHONE = "13900000001"


def order(srv, token, package="vip98", channel="wechat"):
    answer = srv.call("POST", "/api/pay/order", {"package": package, "channel": channel}, token)
    assert answer.status == 200, answer.body
    return answer.json()


def test_pricing_lists_the_four_packages(srv):
    packages = srv.call("GET", "/api/pricing").json()["packages"]
    assert list(packages) == ["vip98", "vip980", "vip1980", "recharge"]
    assert {k: (p["price_fen"], p["points"]) for k, p in packages.items()} == {
        "vip98": (9800, 98), "vip980": (98000, 980), "vip1980": (198000, 1980), "recharge": (10000, 100)}


@pytest.mark.parametrize("package, points, vip", [("vip98", 98, True), ("vip1980", 1980, True), ("recharge", 100, False)])
def test_paid_order_credits_points_card_and_a_recharge_bill(srv, package, points, vip):
    token = srv.seed(PHONE, balance=5)["token"]
    created = order(srv, token, package)
    assert created["code_url"] and created["order_no"] and "pay_url" not in created
    poll = srv.call("GET", f"/api/pay/order/{created['order_no']}", token=token).json()
    assert poll["status"] == "pending"
    assert srv.call("GET", "/api/user/status", token=token).json()["balance"] == 5

    paid = srv.call("POST", f"/__test__/orders/{created['order_no']}/pay").json()
    assert paid["credited"] is True
    assert srv.call("POST", f"/__test__/orders/{created['order_no']}/pay").json()["credited"] is False

    assert srv.call("GET", f"/api/pay/order/{created['order_no']}", token=token).json()["status"] == "paid"
    status = srv.call("GET", "/api/user/status", token=token).json()
    assert status["balance"] == 5 + points and status["is_vip"] is vip
    bills = srv.call("GET", "/api/user/transactions", token=token).json()["items"]
    assert [(b["type"], b["amount"]) for b in bills] == [("recharge", points)]
    assert created["order_no"] in bills[0]["remark"]


def test_two_cards_add_up_their_days(srv):
    token = srv.seed(PHONE)["token"]
    for _ in range(2):
        srv.call("POST", f"/__test__/orders/{order(srv, token)['order_no']}/pay")
    profile = srv.call("GET", "/api/user/profile", token=token).json()
    now = srv.call("POST", "/__test__/clock", {"advance_s": 0}).json()["now"]
    days = (dt.datetime.fromisoformat(profile["vip_expires_at"]) - dt.datetime.fromisoformat(now)).days
    assert 59 <= days <= 60


@pytest.mark.parametrize("end", ["failed", "closed"])
def test_an_ended_order_reports_its_status_and_can_no_longer_be_paid(srv, end):
    token = srv.seed(PHONE, balance=5)["token"]
    order_no = order(srv, token)["order_no"]
    assert srv.call("POST", f"/__test__/orders/{order_no}/end", {"status": end}).json()["ended"] is True
    assert srv.call("GET", f"/api/pay/order/{order_no}", token=token).json()["status"] == end
    assert srv.call("POST", f"/__test__/orders/{order_no}/pay").json()["credited"] is False
    assert srv.call("GET", "/api/user/status", token=token).json()["balance"] == 5
    assert srv.call("POST", f"/__test__/orders/{order_no}/end", {"status": "paid"}).status == 400


def test_only_alipay_gets_a_pay_url(srv):
    token = srv.seed(PHONE)["token"]
    assert "pay_url" in order(srv, token, channel="alipay")
    assert "pay_url" not in order(srv, token, channel="douyin")


def test_another_users_or_an_unknown_order_is_404(srv):
    mine = srv.seed(PHONE)["token"]
    theirs = srv.seed("13900000002")["token"]
    order_no = order(srv, mine)["order_no"]
    for token, path in ((theirs, order_no), (mine, "OV-nope"), (mine, "x' OR '1'='1")):
        answer = srv.call("GET", f"/api/pay/order/{path.replace(' ', '%20')}", token=token)
        assert answer.status == 404 and answer.detail == "订单不存在"


@pytest.mark.parametrize("body", [{"package": "vip99", "channel": "wechat"}, {"package": "vip98", "channel": "paypal"},
                                  {"channel": "wechat"}, {"package": ["vip98"]}])
def test_bad_orders_are_refused(srv, body):
    token = srv.seed(PHONE)["token"]
    answer = srv.call("POST", "/api/pay/order", body, token)
    assert answer.status == 400 and answer.detail


def test_demo_mode_pays_an_order_after_the_delay(srv):
    token = srv.seed(PHONE)["token"]
    order_no = order(srv, token, "recharge")["order_no"]
    srv.advance(5)
    assert srv.call("GET", f"/api/pay/order/{order_no}", token=token).json()["status"] == "pending"
    srv.advance(4)  # past the development default of 8 s
    assert srv.call("GET", f"/api/pay/order/{order_no}", token=token).json()["status"] == "paid"
    assert srv.call("GET", "/api/user/status", token=token).json()["balance"] == 100


def test_points_expire_into_an_expire_bill(srv):
    token = srv.seed(PHONE, balance=40, credits_expires_at="2026-01-01T00:00:00+00:00")["token"]
    assert srv.call("GET", "/api/user/status", token=token).json()["balance"] == 0
    bills = srv.call("GET", "/api/user/transactions", token=token).json()["items"]
    assert [(b["type"], b["amount"]) for b in bills] == [("expire", -40)]

