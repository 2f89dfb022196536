"""Test control: the scenario queue, answers forced on HTTP routes, the request log, and the
`/__test__/` routes over them.

Only with `server.py --test-control`: the backend answers any origin, so an open log or scenario
switch would let any web page read what the user sent or break their sessions. The shell's launch
(`-m uvicorn main:app`) never has it."""

from __future__ import annotations

import fnmatch
import hashlib
import json
import re
import time
from collections import deque
from dataclasses import dataclass, field
from typing import Any

from starlette.requests import Request
from starlette.responses import JSONResponse, Response
from starlette.routing import Route

from api import json_body
from errors import ApiError
from scenarios import ScenarioError, parse_scenario

# Strings longer than this are shortened in the log (data URLs of screenshots and videos).
LOG_STRING_LIMIT = 20_000
LOG_TEXT_BODY_LIMIT = 2_000
MAX_HTTP_ENTRIES = 1_000
MAX_SOCKET_ENTRIES = 300

SECRET_NAME = re.compile(r"api_?key|token|secret|password|authorization|cookie", re.IGNORECASE)


def _redacted(value: Any) -> Any:
    if isinstance(value, str):
        return value and f"[redacted: {len(value)} chars]"
    return None if value is None else "[redacted]"


def summarize(value: Any, key: str | None = None) -> Any:
    """A log-safe copy of a JSON value: secrets masked, huge strings shortened."""
    if key is not None and SECRET_NAME.search(key):
        return _redacted(value)
    if isinstance(value, dict):
        return {k: summarize(v, str(k)) for k, v in value.items()}
    if isinstance(value, list):
        return [summarize(v) for v in value]
    if isinstance(value, str) and len(value) > LOG_STRING_LIMIT:
        digest = hashlib.sha256(value.encode("utf-8", "surrogatepass")).hexdigest()[:16]
        return f"{value[:80]}…[{len(value)} chars, sha256 {digest}]"
    return value


def summarize_body(body: bytes, content_type: str) -> Any:
    if not body:
        return None
    if "json" in content_type or body[:1] in (b"{", b"["):
        try:
            return summarize(json.loads(body))
        except (ValueError, UnicodeDecodeError, RecursionError):
            pass
    try:
        text = body.decode("utf-8")
    except UnicodeDecodeError:
        return {"bytes": len(body)}
    return text if len(text) <= LOG_TEXT_BODY_LIMIT else text[:LOG_TEXT_BODY_LIMIT] + f"…[{len(text)} chars]"


def header_dict(raw_headers: list[tuple[bytes, bytes]]) -> dict[str, str]:
    out: dict[str, str] = {}
    for name, value in raw_headers:
        key = name.decode("latin-1").lower()
        text = value.decode("latin-1")
        text = _redacted(text) if SECRET_NAME.search(key) else text
        out[key] = f"{out[key]}, {text}" if key in out else text
    return out


@dataclass
class Override:
    """A forced answer (or delay) for matching HTTP requests."""

    path: str
    method: str | None = None
    status: int | None = None
    body: bytes = b""
    content_type: str = "text/plain; charset=utf-8"
    headers: dict[str, str] = field(default_factory=dict)
    delay_ms: int = 0
    times: int = 1  # 0: until reset

    def matches(self, method: str, path: str) -> bool:
        if self.method and self.method != method:
            return False
        return fnmatch.fnmatchcase(path, self.path) if "*" in self.path else path == self.path


class ControlError(ValueError):
    """A malformed test-control request; its message goes back to the caller."""


def parse_override(data: Any) -> Override:
    if not isinstance(data, dict):
        raise ControlError("body must be a JSON object")
    path = data.get("path")
    if not isinstance(path, str) or not path.startswith("/"):
        raise ControlError("'path' must be a path starting with '/'")
    method = data.get("method")
    if method is not None and not isinstance(method, str):
        raise ControlError("'method' must be a string")
    status = data.get("status")
    if status is not None and (not isinstance(status, int) or isinstance(status, bool) or not 200 <= status <= 599):
        raise ControlError("'status' must be an HTTP status between 200 and 599")
    delay = _non_negative_int(data, "delayMs", 0)
    times = _non_negative_int(data, "times", 1)
    if status is None and not delay:
        raise ControlError("give 'status' (a forced answer) or 'delayMs' (a delay)")
    headers = data.get("headers") or {}
    if not isinstance(headers, dict) or not all(isinstance(k, str) and isinstance(v, str) for k, v in headers.items()):
        raise ControlError("'headers' must map names to strings")
    override = Override(path=path, method=method.upper() if method else None, status=status,
                        headers=headers, delay_ms=delay, times=times)
    if "json" in data:
        override.body = json.dumps(data["json"], ensure_ascii=False).encode("utf-8")
        override.content_type = "application/json"
    elif "body" in data:
        if not isinstance(data["body"], str):
            raise ControlError("'body' must be a string (use 'json' for a JSON answer)")
        override.body = data["body"].encode("utf-8")
    return override


def _non_negative_int(data: dict, key: str, default: int) -> int:
    value = data.get(key, default)
    if not isinstance(value, int) or isinstance(value, bool) or value < 0:
        raise ControlError(f"'{key}' must be a non-negative integer")
    return value


class TestControl:
    def __init__(self, enabled: bool):
        self.enabled = enabled
        self.reset()

    def reset(self) -> None:
        self.scenarios: deque = deque()  # of scenarios.Scenario
        self.overrides: list[Override] = []
        self.http_log: deque = deque(maxlen=MAX_HTTP_ENTRIES)
        self.socket_log: deque = deque(maxlen=MAX_SOCKET_ENTRIES)
        self._seq = 0
        self._socket_ids = 0
        self._started = time.monotonic()

    def _stamp(self) -> dict:
        self._seq += 1
        return {"seq": self._seq, "timeMs": round((time.monotonic() - self._started) * 1000)}

    # Scenarios -----------------------------------------------------------------------------

    def queue_scenario(self, scenario) -> int:
        self.scenarios.append(scenario)
        return len(self.scenarios)

    def take_scenario(self):
        """The scenario for a new socket, or None; an entry is used `times` times (0: always)."""
        if not self.enabled or not self.scenarios:
            return None
        head = self.scenarios[0]
        if head.times:
            head.times -= 1
            if head.times == 0:
                self.scenarios.popleft()
        return head

    # Forced HTTP answers -------------------------------------------------------------------

    def add_override(self, override: Override) -> None:
        self.overrides.append(override)

    def take_override(self, method: str, path: str) -> Override | None:
        if not self.enabled:
            return None
        for i, override in enumerate(self.overrides):
            if override.matches(method, path):
                if override.times:
                    override.times -= 1
                    if override.times == 0:
                        del self.overrides[i]
                return override
        return None

    # Log -----------------------------------------------------------------------------------

    def log_http(self, method: str, path: str, query: str, headers: dict, body: Any, size: int) -> None:
        if self.enabled:
            self.http_log.append({**self._stamp(), "method": method, "path": path, "query": query,
                                  "headers": headers, "bodySize": size, "body": body})

    def open_socket(self, path: str, headers: dict) -> dict:
        """A log record for one WebSocket; the session fills it in as it goes."""
        self._socket_ids += 1
        record = {**self._stamp(), "id": self._socket_ids, "path": path, "headers": headers,
                  "scenario": None, "refused": False, "answered": False, "request": None, "requestError": None,
                  "sent": 0, "closedBy": None, "clientCloseCode": None,
                  "serverCloseCode": None, "serverCloseReason": None}
        if self.enabled:
            self.socket_log.append(record)
        return record

    def snapshot(self) -> dict:
        return {"http": list(self.http_log), "sockets": list(self.socket_log),
                "pendingScenarios": sum(1 for _ in self.scenarios),
                "pendingOverrides": len(self.overrides)}


def routes(control: TestControl, design_systems) -> list[Route]:
    """The `/__test__/` routes; `design_systems` is emptied by the reset too."""

    async def scenario(request: Request) -> Response:
        try:
            queued = control.queue_scenario(parse_scenario(await json_body(request)))
        except ScenarioError as exc:
            raise ApiError(422, str(exc)) from None
        return JSONResponse({"ok": True, "queued": queued})

    async def respond(request: Request) -> Response:
        try:
            control.add_override(parse_override(await json_body(request)))
        except ControlError as exc:
            raise ApiError(422, str(exc)) from None
        return JSONResponse({"ok": True, "pending": len(control.overrides)})

    async def reset(request: Request) -> Response:
        control.reset()
        design_systems.reset()
        return JSONResponse({"ok": True})

    async def log(request: Request) -> Response:
        return JSONResponse(control.snapshot())

    return [
        Route("/__test__/scenario", scenario, methods=["POST"]),
        Route("/__test__/respond", respond, methods=["POST"]),
        Route("/__test__/reset", reset, methods=["POST"]),
        Route("/__test__/log", log, methods=["GET"]),
    ]
