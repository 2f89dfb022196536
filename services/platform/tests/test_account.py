import datetime as dt
import json

import pytest

PHONE = "13900000001"
NEW_PHONE = "13700000002"


def code_for(srv, phone):
    answer = srv.sms(phone)
    assert answer.status == 200, answer.body
    return answer.json()["dev_code"]


def test_profile_has_the_fields_the_account_centre_reads(srv):
    user = srv.seed(PHONE, balance=120, vip_days=10, free_used_total=1, wechat_bound=True)
    profile = srv.call("GET", "/api/user/profile", token=user["token"]).json()
    assert profile["user_id"] == user["user_id"]
    assert (profile["balance"], profile["is_vip"], profile["free_quota_total"], profile["free_used_total"]) == (120, True, 3, 1)
    assert profile["wechat_bound"] is True
    for name in ("created_at", "vip_expires_at", "credits_expires_at"):
        assert dt.datetime.fromisoformat(profile[name]).tzinfo is not None, name


def test_transactions_newest_first_with_limit_and_offset(srv):
    txs = [{"type": t, "amount": a, "remark": r, "created_at": f"2026-12-0{d}T10:00:00+00:00"}
           for d, (t, a, r) in enumerate([("recharge", 100, "a"), ("consume", -3, "b"), ("admin", 5, "c")], 1)]
    token = srv.seed(PHONE, transactions=txs)["token"]

    page = srv.call("GET", "/api/user/transactions?limit=2&offset=0", token=token).json()
    assert [i["remark"] for i in page["items"]] == ["c", "b"]
    assert set(page["items"][0]) >= {"id", "type", "created_at", "remark", "amount"}
    rest = srv.call("GET", "/api/user/transactions?limit=2&offset=2", token=token).json()
    assert [(i["type"], i["amount"]) for i in rest["items"]] == [("recharge", 100)]
    for bad in ("limit=0", "limit=101", "limit=x", "offset=-1"):
        assert srv.call("GET", f"/api/user/transactions?{bad}", token=token).status == 400, bad


def test_phone_change_needs_the_code_of_the_new_phone(srv):
    user = srv.seed(PHONE)
    token = user["token"]
    old_code = code_for(srv, PHONE)
    refused = srv.call("POST", "/api/user/phone/change", {"new_phone": NEW_PHONE, "code": old_code}, token)
    assert refused.status == 400

    code = code_for(srv, NEW_PHONE)
    done = srv.call("POST", "/api/user/phone/change", {"new_phone": NEW_PHONE, "code": code}, token)
    assert done.status == 200
    profile = srv.call("GET", "/api/user/profile", token=token).json()  # the same token goes on working
    assert profile["phone"] == NEW_PHONE and profile["user_id"] == user["user_id"]


@pytest.mark.parametrize("new_phone, status", [("1370000000", 400), ("23700000002", 400), ("+13700000002", 400),
                                                ("13900000009", 409), (PHONE, 400)])
def test_phone_change_refusals(srv, new_phone, status):
    token = srv.seed(PHONE)["token"]
    srv.seed("13900000009")
    code = code_for(srv, new_phone) if status == 409 else "123456"
    answer = srv.call("POST", "/api/user/phone/change", {"new_phone": new_phone, "code": code}, token)
    assert answer.status == status and answer.detail


def test_export_is_a_json_download(srv):
    user = srv.seed(PHONE, balance=7, transactions=[{"type": "admin", "amount": 7, "remark": "x"}])
    answer = srv.call("GET", "/api/user/export", token=user["token"])
    assert answer.status == 200
    assert answer.headers["content-disposition"] == f'attachment; filename="orvane-user-{user["user_id"]}.json"'
    data = json.loads(answer.body)
    assert data["account"]["user_id"] == user["user_id"]
    assert [t["remark"] for t in data["transactions"]] == ["x"]
    assert data["orders"] == [] and data["invoices"] == []


@pytest.mark.parametrize(
    "seed, words",
    [({"balance": 50}, ["余额"]), ({"vip_days": 5}, ["会员"]), ({"balance": 1, "vip_days": 5}, ["余额", "会员"])],
)
def test_deactivation_with_assets_is_refused_then_forced_with_the_same_code(srv, seed, words):
    token = srv.seed(PHONE, **seed)["token"]
    code = code_for(srv, PHONE)
    refused = srv.call("POST", "/api/user/deactivate", {"code": code, "force": False}, token)
    assert refused.status == 409
    assert all(w in refused.detail for w in words)

    assert srv.call("POST", "/api/user/deactivate", {"code": code, "force": True}, token).status == 200
    assert srv.call("GET", "/api/user/status", token=token).status == 401


def test_deactivation_checks_the_code_and_deletes_the_account(srv):
    user = srv.seed(PHONE)
    code = code_for(srv, PHONE)
    wrong = "000000" if code != "000000" else "111111"
    assert srv.call("POST", "/api/user/deactivate", {"code": wrong}, user["token"]).status == 400
    expired = srv.seed("13900000002", vip_days=-1)  # an expired card does not hold the account back
    expired_code = code_for(srv, "13900000002")
    assert srv.call("POST", "/api/user/deactivate", {"code": expired_code}, expired["token"]).status == 200

    assert srv.call("POST", "/api/user/deactivate", {"code": code}, user["token"]).status == 200
    srv.advance(61)
    again = srv.call("POST", "/api/auth/login/sms", {"phone": PHONE, "code": code_for(srv, PHONE)}).json()
    assert again["is_new"] is True and again["user_id"] != user["user_id"]


def test_invoice_covers_paid_orders_once(srv):
    token = srv.seed(PHONE)["token"]
    invoice = {"title": "维墨测试", "tax_no": "", "email": "a@example.com"}
    none_paid = srv.call("POST", "/api/user/invoice", invoice, token)
    assert none_paid.status == 400

    order = srv.call("POST", "/api/pay/order", {"package": "recharge", "channel": "wechat"}, token).json()
    srv.call("POST", f"/__test__/orders/{order['order_no']}/pay")
    made = srv.call("POST", "/api/user/invoice", invoice, token)
    assert made.status == 200
    items = srv.call("GET", "/api/user/invoices", token=token).json()["items"]
    assert [(i["title"], i["amount_fen"], i["email"], i["status"]) for i in items] == [
        ("维墨测试", 10000, "a@example.com", "pending")]
    assert srv.call("POST", "/api/user/invoice", invoice, token).status == 400  # nothing left to invoice

    for bad in ({**invoice, "title": " "}, {**invoice, "email": ""}, {**invoice, "email": "no-at"}):
        assert srv.call("POST", "/api/user/invoice", bad, token).status == 400
