import http.client
import socket
import threading
import time

import pytest

from conftest import TIME_SCALE

ORIGIN = {"Origin": "orvane://localhost"}


def test_preflight_allows_authorization_and_the_four_methods(srv):
    answer = srv.call("OPTIONS", "/api/user/status", headers={
        **ORIGIN, "Access-Control-Request-Method": "PUT",
        "Access-Control-Request-Headers": "authorization, content-type"})
    assert answer.status == 204
    assert answer.headers["access-control-allow-origin"] == "*"
    allowed = {h.strip().lower() for h in answer.headers["access-control-allow-headers"].split(",")}
    assert {"authorization", "content-type"} <= allowed
    methods = {m.strip() for m in answer.headers["access-control-allow-methods"].split(",")}
    assert {"GET", "POST", "PUT", "OPTIONS"} <= methods


@pytest.mark.parametrize(
    "method, path, raw, status",
    [
        ("GET", "/api/user/status", None, 401),
        ("GET", "/api/nothing-here", None, 404),
        ("DELETE", "/api/user/status", None, 405),
        ("POST", "/api/auth/sms", b"{not json", 400),
        ("POST", "/api/auth/sms", b'["13900000001"]', 400),
    ],
)
def test_error_answers_carry_cors_and_a_json_detail(srv, method, path, raw, status):
    answer = srv.call(method, path, raw=raw, headers=ORIGIN)
    assert answer.status == status
    assert answer.headers["access-control-allow-origin"] == "*"
    assert answer.headers["access-control-expose-headers"] == "Content-Disposition"
    assert answer.detail


def fault(srv, **fields):
    answer = srv.call("POST", "/__test__/faults", fields)
    assert answer.status == 200, answer.body
    return answer.json()


@pytest.mark.parametrize(
    "fields, content_type, body",
    [
        ({"status": 503, "detail": "维护中"}, "application/json", {"detail": "维护中"}),
        ({"status": 502, "body": "html"}, "text/html", None),
        ({"status": 500, "body": "empty"}, None, b""),
        ({"status": 200, "body": "empty"}, None, b""),
    ],
)
def test_injected_faults_replace_the_answer(srv, fields, content_type, body):
    fault(srv, path="/api/pricing", **fields)
    answer = srv.call("GET", "/api/pricing", headers=ORIGIN)
    assert answer.status == fields["status"]
    assert answer.headers["access-control-allow-origin"] == "*"
    assert answer.headers.get("content-type", "").split(";")[0] == (content_type or "")
    if isinstance(body, dict):
        assert answer.json() == body
    elif body is not None:
        assert answer.body == body
    else:
        assert answer.body.lstrip().startswith(b"<!DOCTYPE html>")


def test_fault_scope_count_and_clearing(srv):
    token = srv.seed()["token"]
    fault(srv, path="/api/pay/order/*", method="GET", status=500, times=1)
    order_no = srv.call("POST", "/api/pay/order", {"package": "vip98", "channel": "wechat"}, token).json()["order_no"]
    assert srv.call("GET", f"/api/pay/order/{order_no}", token=token).status == 500
    assert srv.call("GET", f"/api/pay/order/{order_no}", token=token).status == 200  # used up

    fault(srv, path="/api/user/status", status=418)
    assert srv.call("OPTIONS", "/api/user/status").status == 204  # preflights are spared
    assert srv.call("GET", "/api/user/status", token=token).status == 418
    assert len(srv.call("GET", "/__test__/faults").json()["items"]) == 1
    assert srv.call("POST", "/__test__/faults/clear", {}).json()["removed"] == 1
    assert srv.call("GET", "/api/user/status", token=token).status == 200


@pytest.mark.parametrize("method, preflight", [(None, 204), ("GET", 204), ("OPTIONS", 503)])
def test_a_counted_fault_is_kept_for_the_real_request_past_the_preflight(srv, method, preflight):
    fault(srv, path="/api/pricing", status=503, times=1, **({"method": method} if method else {}))
    preflight_headers = {**ORIGIN, "Access-Control-Request-Method": "GET"}
    assert srv.call("OPTIONS", "/api/pricing", headers=preflight_headers).status == preflight
    real = srv.call("GET", "/api/pricing", headers=ORIGIN).status
    assert real == (200 if method == "OPTIONS" else 503)
    assert srv.call("GET", "/api/pricing").status == 200  # used up by the one it was meant for


def test_delay_fault_delays_the_real_answer(srv):
    fault(srv, path="/api/pricing", delay_ms=300)
    started = time.monotonic()
    answer = srv.call("GET", "/api/pricing")
    assert time.monotonic() - started >= 0.3
    assert answer.status == 200 and "packages" in answer.json()


@pytest.mark.parametrize("fields", [{"path": "api/x", "status": 500}, {"path": "/a"}, {"path": "/a", "status": 99},
                                    {"path": "/a", "status": 500, "body": "xml"}])
def test_bad_fault_requests_are_refused(srv, fields):
    assert srv.call("POST", "/__test__/faults", fields).status == 400


def test_request_log_records_headers_and_json_bodies(srv):
    token = srv.seed()["token"]
    srv.call("GET", "/api/user/status", token=token, headers=ORIGIN)
    srv.call("POST", "/api/pay/order", {"package": "vip98", "channel": "douyin"}, token)
    srv.call("OPTIONS", "/api/user/status", headers={**ORIGIN, "Access-Control-Request-Headers": "authorization"})

    items = srv.call("GET", "/__test__/log").json()["items"]
    assert [(e["method"], e["path"], e["status"]) for e in items] == [
        ("GET", "/api/user/status", 200), ("POST", "/api/pay/order", 200), ("OPTIONS", "/api/user/status", 204)]
    assert items[0]["headers"]["authorization"] == f"Bearer {token}"
    assert items[0]["headers"]["origin"] == "orvane://localhost"
    assert items[1]["body"] == {"package": "vip98", "channel": "douyin"}
    only_get = srv.call("GET", "/__test__/log?method=get&path=/api/user/status").json()["items"]
    assert [e["seq"] for e in only_get] == [items[0]["seq"]]
    srv.call("POST", "/__test__/log/clear")
    assert srv.call("GET", "/__test__/log").json()["items"] == []


def test_a_hanging_fault_holds_the_request_unanswered_until_the_faults_are_cleared(srv):
    fault(srv, path="/api/pricing", hang=True)
    conn = http.client.HTTPConnection("127.0.0.1", srv.port, timeout=0.5)
    conn.request("GET", "/api/pricing")
    with pytest.raises(socket.timeout):
        conn.getresponse()
    conn.close()  # the client gives up; the service keeps serving
    assert srv.call("GET", "/api/user/status").status == 401

    held: list[int] = []
    waiter = threading.Thread(target=lambda: held.append(srv.call("GET", "/api/pricing").status))
    waiter.start()
    deadline = time.monotonic() + 20 * TIME_SCALE
    while sum(e["path"] == "/api/pricing" for e in srv.call("GET", "/__test__/log").json()["items"]) < 2:
        assert time.monotonic() < deadline, "the held request never reached the service"
        time.sleep(0.05)
    assert held == []
    assert srv.call("POST", "/__test__/faults/clear", {}).json()["removed"] == 1
    waiter.join(20 * TIME_SCALE)
    assert held == [503]
    assert srv.call("GET", "/api/pricing").status == 200


@pytest.mark.parametrize("fields", [{"hang": "yes"}, {"hang": True, "status": 500}, {"hang": True, "delay_ms": 10}])
def test_a_hanging_fault_takes_nothing_else(srv, fields):
    assert srv.call("POST", "/__test__/faults", {"path": "/api/pricing", **fields}).status == 400
