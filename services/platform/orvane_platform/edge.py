"""The outermost layer: CORS on every answer, preflights, injected faults, the request log, and a
JSON 500 for anything that escapes the routes."""

from __future__ import annotations

import asyncio
import json
import logging

from .runtime import Runtime

log = logging.getLogger("orvane_platform")

TEST_PREFIX = "/__test__/"
LOG_BODY_LIMIT = 64 * 1024

CORS_HEADERS = [
    (b"access-control-allow-origin", b"*"),
    (b"access-control-expose-headers", b"Content-Disposition"),
]
PREFLIGHT_HEADERS = [
    (b"access-control-allow-methods", b"GET, POST, PUT, OPTIONS"),
    (b"access-control-allow-headers", b"Content-Type, Authorization"),
    (b"access-control-max-age", b"600"),
]

CRASH_BODY = json.dumps({"detail": "服务器内部错误"}, ensure_ascii=False).encode()
FAULT_HTML = (
    "<!DOCTYPE html><html><head><title>{status} Error</title></head>"
    "<body><h1>{status} Error</h1><p>upstream failure</p></body></html>"
)


def _header_dict(raw: list[tuple[bytes, bytes]]) -> dict[str, str]:
    out: dict[str, str] = {}
    for name, value in raw:
        key = name.decode("latin-1").lower()
        text = value.decode("latin-1")
        out[key] = f"{out[key]}, {text}" if key in out else text
    return out


class Edge:
    def __init__(self, app, runtime: Runtime) -> None:
        self.app = app
        self.rt = runtime

    async def __call__(self, scope, receive, send) -> None:
        if scope["type"] != "http":
            await self.app(scope, receive, send)
            return

        method = scope["method"].upper()
        path = scope["path"]
        headers = _header_dict(scope.get("headers", []))
        is_control = path.startswith(TEST_PREFIX) or path == TEST_PREFIX.rstrip("/")
        entry = None
        if self.rt.settings.test_control and not is_control:
            entry = self.rt.new_log_entry(
                time=self.rt.clock.iso(),
                method=method,
                path=path,
                query=scope.get("query_string", b"").decode("latin-1"),
                headers=headers,
                status=None,
            )

        started = False

        async def send_with_cors(message) -> None:
            nonlocal started
            if message["type"] == "http.response.start":
                started = True
                names = {n.lower() for n, _ in message.get("headers", [])}
                extra = [h for h in CORS_HEADERS if h[0] not in names]
                message = {**message, "headers": list(message.get("headers", [])) + extra}
                if entry is not None:
                    entry["status"] = message["status"]
            await send(message)

        receive_logged = receive
        if entry is not None and "json" in headers.get("content-type", ""):
            chunks: list[bytes] = []

            async def receive_logged():
                message = await receive()
                if message["type"] == "http.request" and sum(map(len, chunks)) < LOG_BODY_LIMIT:
                    chunks.append(message.get("body", b""))
                    raw = b"".join(chunks)[:LOG_BODY_LIMIT]
                    try:
                        entry["body"] = json.loads(raw)
                    except ValueError:
                        entry["body"] = raw.decode("utf-8", "replace")
                return message

        fault = None if is_control or not self.rt.settings.test_control else self.rt.take_fault(method, path)
        if entry is not None and fault is not None:
            entry["fault"] = fault.id

        if method == "OPTIONS" and (fault is None or fault.method != "OPTIONS"):
            await self._preflight(send_with_cors)
            return

        if fault is not None:
            if fault.hang:
                await self._hold(receive, send_with_cors)
                return
            if fault.delay_ms > 0:
                await asyncio.sleep(fault.delay_ms / 1000)
            if fault.status is not None:
                await self._fault_answer(fault, send_with_cors)
                return

        try:
            await self.app(scope, receive_logged, send_with_cors)
        except Exception:
            log.exception("unhandled error on %s %s", method, path)
            if not started:
                await _send(send_with_cors, 500, CRASH_BODY, b"application/json")

    async def _hold(self, receive, send) -> None:
        """Keeps the request open without a word until the client goes away; a clear or reset of
        the faults lets it go with a 503, so no test leaves a held request behind."""
        epoch = self.rt.release_epoch

        async def until_gone() -> None:
            while (await receive())["type"] != "http.disconnect":
                pass

        gone = asyncio.ensure_future(until_gone())
        try:
            while not gone.done() and self.rt.release_epoch == epoch:
                await asyncio.wait({gone}, timeout=0.1)
            released = not gone.done()
        finally:
            gone.cancel()
        if released:
            body = json.dumps({"detail": "请求已由测试控制释放"}, ensure_ascii=False).encode()
            await _send(send, 503, body, b"application/json")

    async def _preflight(self, send) -> None:
        await send({"type": "http.response.start", "status": 204, "headers": PREFLIGHT_HEADERS + [(b"content-length", b"0")]})
        await send({"type": "http.response.body", "body": b""})

    async def _fault_answer(self, fault, send) -> None:
        if fault.body == "empty":
            await _send(send, fault.status, b"", None)
        elif fault.body == "html":
            await _send(send, fault.status, FAULT_HTML.format(status=fault.status).encode(), b"text/html; charset=utf-8")
        else:
            detail = fault.detail if fault.detail is not None else f"注入的故障（HTTP {fault.status}）"
            body = json.dumps({"detail": detail}, ensure_ascii=False).encode()
            await _send(send, fault.status, body, b"application/json")


async def _send(send, status: int, body: bytes, content_type: bytes | None) -> None:
    headers = [(b"content-length", str(len(body)).encode())]
    if content_type:
        headers.append((b"content-type", content_type))
    await send({"type": "http.response.start", "status": status, "headers": headers})
    await send({"type": "http.response.body", "body": body})
