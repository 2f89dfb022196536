"""The outermost layer: CORS for the caller's origin on every answer, preflights, answers forced
by test control, the request log, and the generation socket."""

from __future__ import annotations

import asyncio

from session import generate_code
from testctl import TestControl, header_dict, summarize_body

CORS_METHODS = "GET, POST, PATCH, DELETE, OPTIONS"
CORS_EXPOSED = "Content-Disposition"
TEST_PREFIX = "/__test__/"


def cors_headers(request_headers: dict[str, str]) -> list[tuple[bytes, bytes]]:
    origin = request_headers.get("origin")
    headers = [(b"access-control-allow-origin", (origin or "*").encode("latin-1")),
               (b"access-control-expose-headers", CORS_EXPOSED.encode())]
    if origin:
        headers.append((b"vary", b"Origin"))
    return headers


def preflight_headers(request_headers: dict[str, str]) -> list[tuple[bytes, bytes]]:
    asked = request_headers.get("access-control-request-headers", "").strip()
    headers = cors_headers(request_headers) + [
        (b"access-control-allow-methods", CORS_METHODS.encode()),
        (b"access-control-allow-headers", (asked or "Content-Type, Authorization").encode("latin-1")),
        (b"access-control-max-age", b"600"),
        (b"content-length", b"0"),
    ]
    if request_headers.get("access-control-request-private-network", "").lower() == "true":
        headers.append((b"access-control-allow-private-network", b"true"))
    return headers


class Edge:
    def __init__(self, app, control: TestControl) -> None:
        self.app = app
        self.control = control

    async def __call__(self, scope, receive, send):
        if scope["type"] == "http":
            await self._http(scope, receive, send)
        elif scope["type"] == "websocket":
            if scope["path"] == "/generate-code":
                await generate_code(scope, receive, send, self.control)
            else:
                await receive()
                await send({"type": "websocket.close", "code": 1008})
        else:
            await self.app(scope, receive, send)

    async def _http(self, scope, receive, send):
        headers = header_dict(scope.get("headers", []))
        method, path = scope["method"], scope["path"]
        control = self.control
        if control.enabled:
            body, receive = await _buffer_body(receive)
            if not path.startswith(TEST_PREFIX):
                control.log_http(method, path, scope.get("query_string", b"").decode("latin-1"), headers,
                                 summarize_body(body, headers.get("content-type", "")), len(body))

        if method == "OPTIONS":
            await send({"type": "http.response.start", "status": 204, "headers": preflight_headers(headers)})
            await send({"type": "http.response.body", "body": b""})
            return

        extra = cors_headers(headers)
        override = control.take_override(method, path) if not path.startswith(TEST_PREFIX) else None
        if override is not None:
            if override.delay_ms:
                await asyncio.sleep(override.delay_ms / 1000)
            if override.status is not None:
                response_headers = [(b"content-type", override.content_type.encode()),
                                    (b"content-length", str(len(override.body)).encode())]
                response_headers += [(k.lower().encode("latin-1"), v.encode("latin-1")) for k, v in override.headers.items()]
                await send({"type": "http.response.start", "status": override.status,
                            "headers": response_headers + extra})
                await send({"type": "http.response.body", "body": override.body})
                return

        async def send_with_cors(message):
            if message["type"] == "http.response.start":
                kept = [(k, v) for k, v in message.get("headers", []) if not k.lower().startswith(b"access-control-")]
                message = {**message, "headers": kept + extra}
            await send(message)

        await self.app(scope, receive, send_with_cors)


async def _buffer_body(receive):
    """Reads the whole request body, and returns it with a receive that replays it."""
    chunks, more = [], True
    while more:
        message = await receive()
        if message["type"] != "http.request":
            return b"", receive
        chunks.append(message.get("body", b""))
        more = message.get("more_body", False)
    body = b"".join(chunks)
    replayed = False

    async def replay():
        nonlocal replayed
        if not replayed:
            replayed = True
            return {"type": "http.request", "body": body, "more_body": False}
        return await receive()

    return body, replay
