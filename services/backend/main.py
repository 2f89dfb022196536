"""Stand-in generation backend: `python3 -m uvicorn main:app --host 127.0.0.1 --port 7001`,
run from this directory."""

from __future__ import annotations

import asyncio
import logging
import sys

from starlette.applications import Starlette
from starlette.exceptions import HTTPException
from starlette.requests import Request
from starlette.responses import JSONResponse

from api import BadRequest, DesignSystems, api_routes, control_routes
from evals import EvalStore, eval_routes
from control import TestControl, enabled_from_env, header_dict, summarize_body
from session import generate_code

# Requests carry screenshots and videos as data URLs, far beyond the server's 16 MiB default.
WS_MAX_MESSAGE_BYTES = 256 * 1024 * 1024

CORS_METHODS = "GET, POST, PUT, PATCH, DELETE, OPTIONS"
CORS_EXPOSED = "Content-Disposition"

log = logging.getLogger("orvane.backend")


def _setup_logging() -> None:
    """Quiet by default: no access lines; one stderr line per problem."""
    if not log.handlers:
        handler = logging.StreamHandler(sys.stderr)
        handler.setFormatter(logging.Formatter("[backend] %(levelname)s %(message)s"))
        log.addHandler(handler)
        log.setLevel(logging.INFO)
        log.propagate = False
    access = logging.getLogger("uvicorn.access")
    access.handlers = []
    access.propagate = False

    class _NoConnectionChatter(logging.Filter):
        def filter(self, record: logging.LogRecord) -> bool:
            text = str(record.msg)
            return not (record.levelno <= logging.INFO and ("WebSocket" in text or text.startswith("connection ")))

    logging.getLogger("uvicorn.error").addFilter(_NoConnectionChatter())


def _raise_ws_message_limit() -> None:
    """uvicorn takes the WebSocket message limit from its command line only; the shell starts
    us without options, so raise it for every connection the websockets protocol makes."""
    try:
        from uvicorn.protocols.websockets import websockets_impl
    except ImportError:  # not served by uvicorn (or without the websockets library)
        return
    protocol = websockets_impl.WebSocketProtocol
    if getattr(protocol, "_orvane_limit_raised", False):
        return
    original = protocol.__init__

    def __init__(self, config, *args, **kwargs):
        if (config.ws_max_size or 0) < WS_MAX_MESSAGE_BYTES:
            config.ws_max_size = WS_MAX_MESSAGE_BYTES
        original(self, config, *args, **kwargs)

    protocol.__init__ = __init__
    protocol._orvane_limit_raised = True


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


async def _http_error(request: Request, exc: HTTPException) -> JSONResponse:
    return JSONResponse({"detail": exc.detail}, status_code=exc.status_code, headers=getattr(exc, "headers", None))


async def _bad_request(request: Request, exc: BadRequest) -> JSONResponse:
    return JSONResponse({"detail": exc.detail}, status_code=exc.status)


async def _server_error(request: Request, exc: Exception) -> JSONResponse:
    return JSONResponse({"detail": "Internal server error"}, status_code=500)


class Backend:
    """The ASGI application: CORS and test control around the routes, and the socket."""

    def __init__(self, test_control: bool):
        self.control = TestControl(test_control)
        self.design_systems = DesignSystems()
        routes = api_routes(self.design_systems)
        routes += eval_routes(EvalStore(), test_control)
        if test_control:
            routes += control_routes(self.control, self.design_systems)
        self.routes = Starlette(routes=routes, exception_handlers={
            HTTPException: _http_error, BadRequest: _bad_request, Exception: _server_error})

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
            await self.routes(scope, receive, send)

    async def _http(self, scope, receive, send):
        headers = header_dict(scope.get("headers", []))
        method, path = scope["method"], scope["path"]
        control = self.control
        if control.enabled:
            body, receive = await _buffer_body(receive)
            if not path.startswith("/__test__/"):
                control.log_http(method, path, scope.get("query_string", b"").decode("latin-1"), headers,
                                 summarize_body(body, headers.get("content-type", "")), len(body))

        if method == "OPTIONS":
            await send({"type": "http.response.start", "status": 204, "headers": preflight_headers(headers)})
            await send({"type": "http.response.body", "body": b""})
            return

        extra = cors_headers(headers)
        override = control.take_override(method, path) if not path.startswith("/__test__/") else None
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

        await self.routes(scope, receive, send_with_cors)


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


_setup_logging()
_raise_ws_message_limit()
app = Backend(test_control=enabled_from_env())
