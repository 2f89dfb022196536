"""The "/generate-code" WebSocket: read one request, play a scenario, close."""

from __future__ import annotations

import asyncio
import json
import logging

import scenarios
from testctl import TestControl, header_dict, summarize
from scenarios import Scenario, cut_reason

log = logging.getLogger("orvane.backend")

# Requests carry screenshots and videos as data URLs, far beyond the server's 16 MiB default.
WS_MAX_MESSAGE_BYTES = 256 * 1024 * 1024
REQUEST_TIMEOUT_S = 60.0
SERVER_CLOSE_TIMEOUT_S = 10.0


class Session:
    def __init__(self, scope, receive, send, control: TestControl):
        self.scope, self.receive, self.raw_send = scope, receive, send
        self.control = control
        self.record = control.open_socket(scope.get("path", ""), header_dict(scope.get("headers", [])))
        self.client_gone = asyncio.Event()
        self.closed = False

    # Wire -------------------------------------------------------------------------------------

    async def _send(self, message: dict) -> bool:
        """False once the peer is gone; a send never raises out of the session."""
        if self.closed or self.client_gone.is_set():
            return False
        try:
            await self.raw_send(message)
            return True
        except Exception:  # the connection closed under us (uvicorn or websockets raise)
            self.client_gone.set()
            return False

    async def send_text(self, text: str) -> bool:
        sent = await self._send({"type": "websocket.send", "text": text})
        if sent:
            self.record["sent"] += 1
        return sent

    async def send_json(self, message: dict) -> bool:
        return await self.send_text(json.dumps(message, ensure_ascii=False))

    async def sleep(self, ms: int) -> None:
        """Sleeps, but wakes as soon as the client closes."""
        if ms <= 0:
            return
        try:
            await asyncio.wait_for(self.client_gone.wait(), ms / 1000)
        except asyncio.TimeoutError:
            pass

    async def close(self, code: int, reason: str = "") -> None:
        if self.closed:
            return
        reason = cut_reason(reason)
        if not self.client_gone.is_set():
            # Logged first: the peer may read the log as soon as our close frame reaches it.
            self.record.update(closedBy=self.record["closedBy"] or "server", serverCloseCode=code,
                               serverCloseReason=reason)
            await self._send({"type": "websocket.close", "code": code, "reason": reason})
        self.closed = True

    def drop(self) -> None:
        """Ends the TCP connection without a close frame; what was sent before still arrives."""
        transport = getattr(getattr(self.raw_send, "__self__", None), "transport", None)
        if transport is None:
            raise RuntimeError("this server does not expose its transport; cannot drop")
        transport.close()
        self.closed = True
        self.record["closedBy"] = "drop"

    def _raise_message_limit(self) -> None:
        """uvicorn takes its message limit from its command line only, and the shell starts us
        with fixed arguments: lift it on this connection (reached as for drop)."""
        protocol = getattr(self.raw_send, "__self__", None)
        limit = getattr(protocol, "max_size", None)
        if isinstance(limit, int) and limit < WS_MAX_MESSAGE_BYTES:
            protocol.max_size = WS_MAX_MESSAGE_BYTES

    async def _watch_client(self) -> None:
        while True:
            message = await self.receive()
            if message["type"] == "websocket.disconnect":
                code = message.get("code")
                self.record["clientCloseCode"] = code
                if not self.closed and self.record["closedBy"] is None:
                    # The client spoke first; the protocol layer echoes its close frame.
                    self.record.update(closedBy="client", serverCloseCode=code)
                self.client_gone.set()
                return

    # Flow -------------------------------------------------------------------------------------

    async def run(self) -> None:
        message = await self.receive()
        if message["type"] != "websocket.connect":
            return
        self._raise_message_limit()
        scenario = self.control.take_scenario()
        if scenario and scenario.refuse:
            self.record.update(scenario=scenario.name, refused=True, closedBy="refused")
            await self.raw_send({"type": "websocket.close", "code": 1008})  # answered as HTTP 403
            return
        if scenario and scenario.accept_delay_ms:
            await asyncio.sleep(scenario.accept_delay_ms / 1000)
        # The moment a test waits for to know that a held handshake is over.
        self.record["answered"] = True
        if not await self._send({"type": "websocket.accept"}):
            return

        request = await self._read_request()
        if request is None:
            return
        watcher = asyncio.create_task(self._watch_client())
        try:
            await self._play(request, scenario)
        except Exception:
            log.exception("generation scenario failed")
            await self.close(1011, "Stand-in backend: internal error")
        finally:
            if not self.closed and not self.client_gone.is_set():
                await self.close(1000)
            # Give the client's echo of a server close a moment to land in the log.
            try:
                await asyncio.wait_for(asyncio.shield(watcher), SERVER_CLOSE_TIMEOUT_S if self.closed else 0.1)
            except (asyncio.TimeoutError, Exception):
                watcher.cancel()

    async def _read_request(self) -> dict | None:
        try:
            message = await asyncio.wait_for(self.receive(), REQUEST_TIMEOUT_S)
        except asyncio.TimeoutError:
            await self._refuse_request("no generation request received")
            return None
        if message["type"] == "websocket.disconnect":
            self.record.update(closedBy="client", clientCloseCode=message.get("code"))
            return None
        text = message.get("text")
        if text is None and message.get("bytes") is not None:
            try:
                text = message["bytes"].decode("utf-8")
            except UnicodeDecodeError:
                text = None
        try:
            request = json.loads(text) if text is not None else None
        except (ValueError, RecursionError):
            request = None
        if not isinstance(request, dict):
            await self._refuse_request("the request is not a JSON object")
            return None
        if self.control.enabled:
            try:
                self.record["request"] = summarize(request)
            except RecursionError:
                self.record["request"] = "[too deeply nested to log]"
        return request

    async def _refuse_request(self, why: str) -> None:
        self.record["requestError"] = why
        log.warning("refused a generation request: %s", why)
        text = f"Invalid generation request: {why}"
        await self.send_json({"type": "error", "value": text})
        await self.close(4332, text)

    def _choose(self, request: dict, scenario: Scenario | None) -> Scenario | None:
        if scenario is not None:
            return scenario
        name = scenarios.marker_preset(request) if self.control.enabled else None
        if name is None:
            return Scenario(name="default")
        if name not in scenarios.PRESETS:
            return None
        return Scenario(name=name)

    async def _play(self, request: dict, scenario: Scenario | None) -> None:
        chosen = self._choose(request, scenario)
        if chosen is None:
            name = scenarios.marker_preset(request)
            self.record["scenario"] = f"unknown:{name}"
            text = f"Unknown test scenario: {name}"
            await self.send_json({"type": "error", "value": text})
            await self.close(4332, text)
            return
        self.record["scenario"] = chosen.name
        await self._run_steps(chosen.expand(request), request, chosen.delay_ms)

    async def _run_steps(self, steps: list, request: dict, delay_ms: int | None) -> None:
        for step in steps:
            if self.closed or self.client_gone.is_set():
                return
            op = step["op"]
            if op == "send":
                await self.send_json(step["message"])
            elif op == "raw":
                await self.send_text(step["text"])
            elif op == "sleep":
                await self.sleep(step["ms"])
            elif op == "stream":
                pace = step.get("delayMs")
                pace = (delay_ms if delay_ms is not None else scenarios.DEFAULT_DELAY_MS) if pace is None else pace
                await self._stream(step["codes"], step.get("chunkSize", scenarios.DEFAULT_CHUNK_SIZE), pace)
            elif op == "generate":
                pace = step.get("delayMs", delay_ms)
                await self._run_steps(scenarios.generation_steps(request, pace), request, pace)
            elif op == "close":
                await self.close(step.get("code", 1000), step.get("reason", ""))
            elif op == "drop":
                self.drop()
            elif op == "waitClose":
                try:
                    await asyncio.wait_for(self.client_gone.wait(), step.get("timeoutMs", 10_000) / 1000)
                except asyncio.TimeoutError:
                    pass

    async def _stream(self, codes: list[str], size: int, delay_ms: int) -> None:
        """Chunks interleaved over the options: one chunk of each option per round."""
        from pages import chunks

        parts = [chunks(code, size) for code in codes]
        for round_index in range(max(len(p) for p in parts)):
            for variant, pieces in enumerate(parts):
                if round_index < len(pieces):
                    if not await self.send_json({"type": "chunk", "value": pieces[round_index], "variantIndex": variant}):
                        return
            await self.sleep(delay_ms)


async def generate_code(scope, receive, send, control: TestControl) -> None:
    await Session(scope, receive, send, control).run()
