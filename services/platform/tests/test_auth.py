import sqlite3

import pytest

PHONE = "13912345678"


def login(srv, phone=PHONE):
    code = srv.sms(phone).json()["dev_code"]
    answer = srv.call("POST", "/api/auth/login/sms", {"phone": phone, "code": code})
    assert answer.status == 200, answer.body
    return answer.json()


def test_first_login_creates_the_account_and_the_token_opens_it(srv):
    sent = srv.sms(PHONE)
    assert sent.status == 200
    code = sent.json()["dev_code"]
    assert len(code) == 6 and code.isdigit()

    first = srv.call("POST", "/api/auth/login/sms", {"phone": PHONE, "code": code}).json()
    assert first["is_new"] is True and first["token"]
    status = srv.call("GET", "/api/user/status", token=first["token"])
    assert status.status == 200
    assert status.json() == {"balance": 0, "is_vip": False, "free_quota_total": 3, "free_used_total": 0}

    srv.advance(61)
    second = login(srv)
    assert second["is_new"] is False
    assert second["user_id"] == first["user_id"] and second["token"] != first["token"]


def test_code_is_single_use(srv):
    code = srv.sms(PHONE).json()["dev_code"]
    assert srv.call("POST", "/api/auth/login/sms", {"phone": PHONE, "code": code}).status == 200
    again = srv.call("POST", "/api/auth/login/sms", {"phone": PHONE, "code": code})
    assert again.status == 400 and "失效" in again.detail


def test_code_expires(srv):
    code = srv.sms(PHONE).json()["dev_code"]
    srv.advance(301)
    answer = srv.call("POST", "/api/auth/login/sms", {"phone": PHONE, "code": code})
    assert answer.status == 400 and "失效" in answer.detail


def test_second_request_within_60s_is_refused_and_a_later_one_replaces_the_code(srv):
    old = srv.sms(PHONE).json()["dev_code"]
    srv.advance(59)
    refused = srv.sms(PHONE)
    assert refused.status == 429 and "秒后再试" in refused.detail
    assert srv.sms("13912345679").status == 200  # the window is per phone

    srv.advance(2)
    new = srv.sms(PHONE).json()["dev_code"]
    if new != old:
        assert srv.call("POST", "/api/auth/login/sms", {"phone": PHONE, "code": old}).status == 400
    assert srv.call("POST", "/api/auth/login/sms", {"phone": PHONE, "code": new}).status == 200


def test_wrong_guesses_use_up_the_code(srv):
    code = srv.sms(PHONE).json()["dev_code"]
    wrong = "000000" if code != "000000" else "111111"
    details = [srv.call("POST", "/api/auth/login/sms", {"phone": PHONE, "code": wrong}).detail for _ in range(5)]
    assert details[0] == "验证码错误" and "次数过多" in details[-1]
    assert srv.call("POST", "/api/auth/login/sms", {"phone": PHONE, "code": code}).status == 400


@pytest.mark.parametrize(
    "phone, accepted",
    [
        ("123456", True),
        ("1" * 20, True),
        ("12345", False),
        ("1" * 21, False),
        ("+8613912345678", False),
        ("139 1234 5678", False),
        ("１３９１２３４５６７８", False),  # full-width digits are not ASCII digits
        (13912345678, False),
        (None, False),
    ],
)
def test_phone_format(srv, phone, accepted):
    answer = srv.call("POST", "/api/auth/sms", {"phone": phone})
    assert (answer.status == 200) is accepted
    if not accepted:
        assert answer.status == 400 and answer.detail == "请输入正确的手机号"


@pytest.mark.parametrize(
    "method, path",
    [
        ("GET", "/api/user/status"),
        ("GET", "/api/user/profile"),
        ("GET", "/api/user/transactions"),
        ("GET", "/api/user/invoices"),
        ("POST", "/api/user/invoice"),
        ("POST", "/api/user/phone/change"),
        ("GET", "/api/user/export"),
        ("POST", "/api/user/deactivate"),
        ("POST", "/api/pay/order"),
        ("GET", "/api/pay/order/OV1"),
        ("PUT", "/api/platform/config"),
        ("POST", "/api/platform/upload"),
    ],
)
def test_calls_without_a_valid_token_are_401_with_detail(srv, method, path):
    token = srv.seed()["token"]
    body = {} if method != "GET" else None
    for headers in ({}, {"Authorization": "Bearer not-a-token"}, {"Authorization": f"Basic {token}"},
                    {"Authorization": "Bearer "}):
        answer = srv.call(method, path, body, headers=headers)
        assert answer.status == 401, (headers, answer.body)
        assert answer.detail and answer.headers["www-authenticate"] == "Bearer"


def test_token_expires_after_its_lifetime(srv):
    token = login(srv)["token"]
    srv.advance(30 * 24 * 3600 + 1)
    assert srv.call("GET", "/api/user/status", token=token).status == 401


def test_secrets_are_neither_stored_nor_logged_in_clear(srv):
    code = srv.sms(PHONE).json()["dev_code"]
    token = srv.call("POST", "/api/auth/login/sms", {"phone": PHONE, "code": code}).json()["token"]
    srv.call("GET", "/api/user/status", token=token)

    with sqlite3.connect(srv.db) as db:
        dump = "\n".join(db.iterdump())
    assert token not in dump
    output = srv.output()
    assert token not in output and code not in output and PHONE not in output


def test_without_dev_mode_there_is_no_dev_code_and_no_test_control(plain_server):
    answer = plain_server.sms("13700000000")
    assert answer.status == 200 and "dev_code" not in answer.json()
    assert plain_server.call("POST", "/__test__/reset").status == 404
    assert plain_server.call("POST", "/__test__/seed", {"phone": "13700000000"}).status == 404
