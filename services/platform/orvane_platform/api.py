"""The public endpoints the interface calls."""

from __future__ import annotations

import json
import logging
import re

from starlette.datastructures import UploadFile
from starlette.requests import Request
from starlette.responses import JSONResponse, Response
from starlette.routing import Route

from .defaults import PACKAGES, PAY_CHANNELS, config_problem, pricing_answer
from .errors import ApiError
from .images import declared_type_acceptable, sniff_image
from .runtime import Runtime

log = logging.getLogger("orvane_platform")

JSON_LIMIT = 1024 * 1024
MULTIPART_OVERHEAD = 64 * 1024

# The login dialog allows 6 to 20 ASCII digits; a new phone must be a mainland mobile number.
LOGIN_PHONE = re.compile(r"[0-9]{6,20}")
MOBILE_PHONE = re.compile(r"1[0-9]{10}")
EMAIL = re.compile(r"[^@\s]+@[^@\s]+\.[^@\s]+")
UPLOAD_ID = re.compile(r"[A-Za-z0-9_-]{1,64}")


def rt_of(request: Request) -> Runtime:
    return request.app.state.runtime


def ok(data: dict | list, status: int = 200, headers: dict | None = None) -> JSONResponse:
    return JSONResponse(data, status_code=status, headers=headers)


def masked(phone: str) -> str:
    return phone[:3] + "****" + phone[-2:] if len(phone) > 5 else "***"


async def read_limited(request: Request, limit: int, too_big: str) -> bytes:
    declared = request.headers.get("content-length")
    if declared and declared.isdigit() and int(declared) > limit:
        raise ApiError(413, too_big)
    chunks, size = [], 0
    async for chunk in request.stream():
        size += len(chunk)
        if size > limit:
            raise ApiError(413, too_big)
        chunks.append(chunk)
    body = b"".join(chunks)
    request._body = body  # lets request.form() parse the bytes already read
    return body


async def json_body(request: Request) -> dict:
    raw = await read_limited(request, JSON_LIMIT, "请求体过大")
    if not raw.strip():
        return {}
    try:
        data = json.loads(raw)
    except ValueError:
        raise ApiError(400, "请求体不是有效的 JSON")
    if not isinstance(data, dict):
        raise ApiError(400, "请求体必须是 JSON 对象")
    return data


def text_field(data: dict, name: str, label: str, required: bool = True, max_len: int = 200) -> str:
    value = data.get(name)
    if value is None:
        value = ""
    if not isinstance(value, str):
        raise ApiError(400, f"{label}格式不正确")
    value = value.strip()
    if required and not value:
        raise ApiError(400, f"请填写{label}")
    if len(value) > max_len:
        raise ApiError(400, f"{label}过长")
    return value


def login_phone(data: dict, name: str = "phone") -> str:
    phone = data.get(name)
    if not isinstance(phone, str) or not LOGIN_PHONE.fullmatch(phone):
        raise ApiError(400, "请输入正确的手机号")
    return phone


def sms_code(data: dict) -> str:
    code = data.get("code")
    if not isinstance(code, str) or not code.strip():
        raise ApiError(400, "请输入验证码")
    return code.strip()


def bearer(request: Request) -> str | None:
    value = request.headers.get("authorization", "")
    scheme, _, token = value.partition(" ")
    if scheme.lower() != "bearer" or not token.strip():
        return None
    return token.strip()


def current_user(request: Request):
    rt = rt_of(request)
    token = bearer(request)
    challenge = {"WWW-Authenticate": "Bearer"}
    if token is None:
        raise ApiError(401, "未登录，请先登录", challenge)
    user = rt.store.user_by_token(token)
    if user is None:
        raise ApiError(401, "登录已失效，请重新登录", challenge)
    rt.store.settle(user["id"])
    return rt.store.user(user["id"])


def current_operator(request: Request):
    user = current_user(request)
    if not rt_of(request).is_operator(user["phone"]):
        raise ApiError(403, "无权限：仅运营账号可以执行此操作")
    return user


# -- auth ---------------------------------------------------------------------------------------


async def send_sms(request: Request):
    rt = rt_of(request)
    phone = login_phone(await json_body(request))
    code = rt.store.issue_code(phone)
    if rt.settings.test_control:
        rt.outbox[phone] = {"phone": phone, "code": code, "sent_at": rt.clock.iso()}
    log.info("sms code sent to %s", masked(phone))
    answer = {"ok": True, "expires_in": int(rt.settings.code_ttl_s), "resend_after": int(rt.settings.resend_s)}
    if rt.settings.dev:
        answer["dev_code"] = code
    return ok(answer)


async def login_sms(request: Request):
    rt = rt_of(request)
    data = await json_body(request)
    phone = login_phone(data)
    code = sms_code(data)
    rt.store.check_code(phone, code, consume=True)
    user, created = rt.store.create_user(phone)
    token, expires_at = rt.store.issue_token(user["id"])
    log.info("login of %s%s", masked(phone), " (new account)" if created else "")
    return ok({"token": token, "token_type": "bearer", "expires_at": expires_at,
               "user_id": user["user_id"], "is_new": created})


# -- account ------------------------------------------------------------------------------------


async def user_status(request: Request):
    return ok(rt_of(request).store.status(current_user(request)))


async def user_profile(request: Request):
    return ok(rt_of(request).store.profile(current_user(request)))


def int_query(request: Request, name: str, default: int, low: int, high: int) -> int:
    raw = request.query_params.get(name)
    if raw is None or raw == "":
        return default
    try:
        value = int(raw)
    except ValueError:
        raise ApiError(400, f"参数 {name} 必须是整数")
    if not low <= value <= high:
        raise ApiError(400, f"参数 {name} 超出范围（{low}–{high}）")
    return value


async def user_transactions(request: Request):
    user = current_user(request)
    limit = int_query(request, "limit", 20, 1, 100)
    offset = int_query(request, "offset", 0, 0, 10**9)
    items, total = rt_of(request).store.transactions(user["id"], limit, offset)
    return ok({"items": items, "total": total, "limit": limit, "offset": offset})


async def apply_invoice(request: Request):
    user = current_user(request)
    data = await json_body(request)
    title = text_field(data, "title", "发票抬头", max_len=100)
    tax_no = text_field(data, "tax_no", "税号", required=False, max_len=32)
    email = text_field(data, "email", "接收邮箱", max_len=254)
    if not EMAIL.fullmatch(email):
        raise ApiError(400, "邮箱格式不正确")
    return ok(rt_of(request).store.create_invoice(user["id"], title, tax_no, email))


async def list_invoices(request: Request):
    user = current_user(request)
    return ok({"items": rt_of(request).store.invoices(user["id"])})


async def change_phone(request: Request):
    rt = rt_of(request)
    user = current_user(request)
    data = await json_body(request)
    new_phone = data.get("new_phone")
    if not isinstance(new_phone, str) or not MOBILE_PHONE.fullmatch(new_phone.strip()):
        raise ApiError(400, "手机号格式不正确")
    new_phone = new_phone.strip()
    if new_phone == user["phone"]:
        raise ApiError(400, "新手机号与当前手机号相同")
    code = sms_code(data)
    # The code must have gone to the new phone: that proves the user holds it.
    rt.store.check_code(new_phone, code, consume=True)
    rt.store.change_phone(user["id"], new_phone)
    return ok({"ok": True, "phone": new_phone})


async def export_data(request: Request):
    user = current_user(request)
    data = rt_of(request).store.export(user)
    name = f"orvane-user-{user['user_id']}.json"
    return ok(data, headers={"Content-Disposition": f'attachment; filename="{name}"'})


async def deactivate(request: Request):
    rt = rt_of(request)
    user = current_user(request)
    data = await json_body(request)
    code = sms_code(data)
    force = data.get("force", False)
    if not isinstance(force, bool):
        raise ApiError(400, "force 必须是布尔值")
    # Checked without using it up: after a refusal the same code confirms the forced request.
    rt.store.check_code(user["phone"], code, consume=False)
    if not force:
        balance, vip = user["balance"], rt.store.is_vip(user)
        if balance > 0 and vip:
            raise ApiError(409, f"账户仍有余额 {balance} 点和有效的会员权益，确认放弃后才能注销")
        if balance > 0:
            raise ApiError(409, f"账户仍有余额 {balance} 点，确认放弃后才能注销")
        if vip:
            raise ApiError(409, "账户仍有有效的会员权益，确认放弃后才能注销")
    rt.store.check_code(user["phone"], code, consume=True)
    rt.store.delete_user(user["id"])
    log.info("account %s deactivated", user["user_id"])
    return ok({"ok": True})


# -- pricing and payment ------------------------------------------------------------------------


async def pricing(request: Request):
    return ok(pricing_answer())


async def create_order(request: Request):
    user = current_user(request)
    data = await json_body(request)
    package = data.get("package")
    channel = data.get("channel", "wechat")
    if not isinstance(package, str) or package not in PACKAGES:
        raise ApiError(400, "未知的套餐")
    if not isinstance(channel, str) or channel not in PAY_CHANNELS:
        raise ApiError(400, "不支持的支付方式")
    order = rt_of(request).store.create_order(user["id"], package, channel, str(request.base_url))
    return ok(order)


async def get_order(request: Request):
    rt = rt_of(request)
    user = current_user(request)
    order = rt.store.order(request.path_params["order_no"])
    if order is None or order["user_pk"] != user["id"]:
        raise ApiError(404, "订单不存在")
    return ok(rt.store.order_view(order))


# -- platform configuration ---------------------------------------------------------------------


async def get_config(request: Request):
    config, updated_at = rt_of(request).store.config()
    return ok({"config": config, "updated_at": updated_at}, headers={"Cache-Control": "no-store"})


async def put_config(request: Request):
    current_operator(request)
    data = await json_body(request)
    config = data.get("config")
    problem = config_problem(config)
    if problem:
        raise ApiError(400, f"配置格式不正确：{problem}")
    updated_at = rt_of(request).store.put_config(config)
    return ok({"ok": True, "updated_at": updated_at})


async def upload_image(request: Request):
    rt = rt_of(request)
    current_operator(request)
    limit = rt.settings.max_upload_bytes
    too_big = f"图片不能超过 {limit // (1024 * 1024)}MB" if limit % (1024 * 1024) == 0 else f"图片不能超过 {limit} 字节"
    if not request.headers.get("content-type", "").lower().startswith("multipart/form-data"):
        raise ApiError(400, "请以 multipart/form-data 上传，字段名 file")
    await read_limited(request, limit + MULTIPART_OVERHEAD, too_big)
    form = await request.form(max_files=1, max_fields=10, max_part_size=limit + 1)
    try:
        item = form.get("file")
        if not isinstance(item, UploadFile):
            raise ApiError(400, "缺少文件字段 file")
        data = await item.read(limit + 1)
        declared = item.content_type
    finally:
        await form.close()
    if len(data) > limit:
        raise ApiError(413, too_big)
    if not data:
        raise ApiError(400, "文件为空")
    kind = sniff_image(data)
    if kind is None or not declared_type_acceptable(declared):
        raise ApiError(415, "仅支持 PNG、JPEG、GIF、WebP、SVG 或 ICO 图片")
    upload_id = rt.store.save_upload(kind, data)
    url = f"{request.base_url}api/platform/uploads/{upload_id}"
    return ok({"url": url, "content_type": kind, "size": len(data)})


async def get_upload(request: Request):
    upload_id = request.path_params["upload_id"]
    row = rt_of(request).store.upload(upload_id) if UPLOAD_ID.fullmatch(upload_id) else None
    if row is None:
        raise ApiError(404, "图片不存在")
    return Response(
        bytes(row["data"]),
        media_type=row["content_type"],
        headers={
            "Cache-Control": "public, max-age=31536000, immutable",
            "X-Content-Type-Options": "nosniff",
            # An uploaded SVG is a document too: never let it run script on this origin.
            "Content-Security-Policy": "default-src 'none'; style-src 'unsafe-inline'; sandbox",
        },
    )


routes = [
    Route("/api/auth/sms", send_sms, methods=["POST"]),
    Route("/api/auth/login/sms", login_sms, methods=["POST"]),
    Route("/api/user/status", user_status, methods=["GET"]),
    Route("/api/user/profile", user_profile, methods=["GET"]),
    Route("/api/user/transactions", user_transactions, methods=["GET"]),
    Route("/api/user/invoice", apply_invoice, methods=["POST"]),
    Route("/api/user/invoices", list_invoices, methods=["GET"]),
    Route("/api/user/phone/change", change_phone, methods=["POST"]),
    Route("/api/user/export", export_data, methods=["GET"]),
    Route("/api/user/deactivate", deactivate, methods=["POST"]),
    Route("/api/pricing", pricing, methods=["GET"]),
    Route("/api/pay/order", create_order, methods=["POST"]),
    Route("/api/pay/order/{order_no}", get_order, methods=["GET"]),
    Route("/api/platform/config", get_config, methods=["GET"]),
    Route("/api/platform/config", put_config, methods=["PUT"]),
    Route("/api/platform/upload", upload_image, methods=["POST"]),
    Route("/api/platform/uploads/{upload_id}", get_upload, methods=["GET"]),
]
