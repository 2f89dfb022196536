"""Test control under /__test__/: state set-up, payments, clock, fault injection, request log.
Mounted only with --test-control (or --dev)."""

from __future__ import annotations

import datetime as dt

from starlette.requests import Request
from starlette.routing import Route

from .api import LOGIN_PHONE, json_body, ok, rt_of
from .errors import ApiError
from .settings import iso, parse_iso

TX_TYPES = ("recharge", "consume", "expire", "admin")
FAULT_BODIES = ("json", "html", "empty")


def _int(data: dict, name: str, low: int = 0) -> int | None:
    value = data.get(name)
    if value is None:
        return None
    if isinstance(value, bool) or not isinstance(value, int) or value < low:
        raise ApiError(400, f"{name} must be an integer >= {low}")
    return value


def _time(data: dict, name: str) -> str | None:
    value = data.get(name)
    if value is None:
        return None
    moment = parse_iso(value) if isinstance(value, str) else None
    if moment is None:
        raise ApiError(400, f"{name} must be an ISO 8601 time")
    return iso(moment)


def _phone(data: dict) -> str:
    phone = data.get("phone")
    if not isinstance(phone, str) or not LOGIN_PHONE.fullmatch(phone):
        raise ApiError(400, "phone must be 6 to 20 digits")
    return phone


def _apply_user_fields(request: Request, user, data: dict) -> None:
    """Shared by seed and update: balance, card, free use, flags, extra bills, operator role."""
    rt = rt_of(request)
    fields: dict = {}
    for name in ("balance", "free_quota_total", "free_used_total"):
        value = _int(data, name)
        if value is not None:
            fields[name] = value
    if "vip_days" in data or "is_vip" in data:
        days = _int(data, "vip_days", low=-36500)
        if days is None:
            days = 30 if data.get("is_vip") else 0
        # 0 removes the card; a negative count leaves one that expired that many days ago.
        fields["vip_expires_at"] = None if days == 0 else iso(rt.clock.now() + dt.timedelta(days=days))
    if "vip_expires_at" in data:
        fields["vip_expires_at"] = _time(data, "vip_expires_at")
    if "credits_expires_at" in data:
        fields["credits_expires_at"] = _time(data, "credits_expires_at")
    elif fields.get("balance", 0) > 0 and user["credits_expires_at"] is None:
        fields["credits_expires_at"] = iso(rt.clock.now() + dt.timedelta(days=365))
    if "wechat_bound" in data:
        fields["wechat_bound"] = 1 if data["wechat_bound"] else 0
    rt.store.set_user_fields(user["id"], fields)

    for tx in data.get("transactions") or []:
        if not isinstance(tx, dict) or tx.get("type") not in TX_TYPES or not isinstance(tx.get("amount"), int):
            raise ApiError(400, f"transactions need type in {TX_TYPES} and an integer amount")
        rt.store.add_transaction(user["id"], tx["type"], tx["amount"], str(tx.get("remark", "")), _time(tx, "created_at"))

    if "operator" in data:
        (rt.operators.add if data["operator"] else rt.operators.discard)(user["phone"])


def _user_answer(request: Request, user_pk: int) -> dict:
    rt = rt_of(request)
    user = rt.store.user(user_pk)
    return {**rt.store.profile(user), "operator": rt.is_operator(user["phone"])}


async def reset(request: Request):
    rt_of(request).reset()
    return ok({"ok": True})


async def seed(request: Request):
    rt = rt_of(request)
    data = await json_body(request)
    user, _ = rt.store.create_user(_phone(data))
    _apply_user_fields(request, user, data)
    token, expires_at = rt.store.issue_token(user["id"])
    return ok({**_user_answer(request, user["id"]), "token": token, "expires_at": expires_at})


async def update_user(request: Request):
    rt = rt_of(request)
    data = await json_body(request)
    user = rt.store.user_by_phone(_phone(data))
    if user is None:
        raise ApiError(404, "no account with that phone")
    _apply_user_fields(request, user, data)
    return ok(_user_answer(request, user["id"]))


async def list_orders(request: Request):
    rt = rt_of(request)
    phone = request.query_params.get("phone")
    user = rt.store.user_by_phone(phone) if phone else None
    if phone and user is None:
        raise ApiError(404, "no account with that phone")
    rows = rt.store.orders(user["id"] if user else None)
    return ok({"items": [rt.store.order_view(r) for r in rows]})


async def pay_order(request: Request):
    rt = rt_of(request)
    order_no = request.path_params["order_no"]
    if rt.store.order(order_no) is None:
        raise ApiError(404, "订单不存在")
    credited = rt.store.pay_order(order_no)
    return ok({**rt.store.order_view(rt.store.order(order_no)), "credited": credited})


async def end_order(request: Request):
    rt = rt_of(request)
    order_no = request.path_params["order_no"]
    if rt.store.order(order_no) is None:
        raise ApiError(404, "订单不存在")
    status = (await json_body(request)).get("status")
    if status not in rt.store.ORDER_ENDS:
        raise ApiError(400, f"status must be one of {', '.join(rt.store.ORDER_ENDS)}")
    ended = rt.store.end_order(order_no, status)
    return ok({**rt.store.order_view(rt.store.order(order_no)), "ended": ended})


async def last_sms(request: Request):
    entry = rt_of(request).outbox.get(request.path_params["phone"])
    if entry is None:
        raise ApiError(404, "no code was sent to that phone")
    return ok(entry)


async def clock(request: Request):
    rt = rt_of(request)
    data = await json_body(request)
    advance = data.get("advance_s", 0)
    if isinstance(advance, bool) or not isinstance(advance, (int, float)) or advance < 0:
        raise ApiError(400, "advance_s must be a number >= 0")
    rt.clock.offset += advance
    return ok({"now": rt.clock.iso(), "offset_s": rt.clock.offset})


async def add_fault(request: Request):
    data = await json_body(request)
    path = data.get("path")
    if not isinstance(path, str) or not path.startswith("/"):
        raise ApiError(400, "path must start with /")
    method = str(data.get("method") or "*").upper()
    status = _int(data, "status", low=100)
    if status is not None and status > 599:
        raise ApiError(400, "status must be 100..599")
    body = data.get("body", "json")
    if body not in FAULT_BODIES:
        raise ApiError(400, f"body must be one of {FAULT_BODIES}")
    delay_ms = _int(data, "delay_ms") or 0
    times = _int(data, "times", low=1)
    hang = data.get("hang", False)
    if not isinstance(hang, bool):
        raise ApiError(400, "hang must be true or false")
    if hang and (status is not None or delay_ms):
        raise ApiError(400, "a hanging fault takes no status and no delay_ms")
    if status is None and delay_ms == 0 and not hang:
        raise ApiError(400, "give a status, a delay_ms, or both, or hang")
    detail = data.get("detail")
    fault = rt_of(request).add_fault(
        path=path, method=method, status=status, detail=None if detail is None else str(detail),
        body=body, delay_ms=delay_ms, times=times, hang=hang,
    )
    return ok(fault.view())


async def list_faults(request: Request):
    return ok({"items": [f.view() for f in rt_of(request).faults]})


async def clear_faults(request: Request):
    data = await json_body(request)
    fault_id = _int(data, "id", low=1)
    return ok({"removed": rt_of(request).clear_faults(fault_id)})


async def request_log(request: Request):
    items = rt_of(request).log_items()
    q = request.query_params
    if q.get("path"):
        items = [e for e in items if e["path"] == q["path"]]
    if q.get("method"):
        items = [e for e in items if e["method"] == q["method"].upper()]
    if q.get("since", "").isdigit():
        items = [e for e in items if e["seq"] > int(q["since"])]
    return ok({"items": items})


async def clear_log(request: Request):
    rt_of(request).clear_log()
    return ok({"ok": True})


routes = [
    Route("/__test__/reset", reset, methods=["POST"]),
    Route("/__test__/seed", seed, methods=["POST"]),
    Route("/__test__/user", update_user, methods=["POST"]),
    Route("/__test__/orders", list_orders, methods=["GET"]),
    Route("/__test__/orders/{order_no}/pay", pay_order, methods=["POST"]),
    Route("/__test__/orders/{order_no}/end", end_order, methods=["POST"]),
    Route("/__test__/sms/{phone}", last_sms, methods=["GET"]),
    Route("/__test__/clock", clock, methods=["POST"]),
    Route("/__test__/faults", add_fault, methods=["POST"]),
    Route("/__test__/faults", list_faults, methods=["GET"]),
    Route("/__test__/faults/clear", clear_faults, methods=["POST"]),
    Route("/__test__/log", request_log, methods=["GET"]),
    Route("/__test__/log/clear", clear_log, methods=["POST"]),
]
