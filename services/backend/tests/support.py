"""Test helpers: the backend under a real uvicorn on a free port, and a client that plays one
generation socket."""

from __future__ import annotations

import asyncio
import json
import os
import socket
import subprocess
import sys
import tempfile
import time
import urllib.error
import urllib.request
from pathlib import Path

import websockets

BACKEND_DIR = Path(__file__).resolve().parent.parent
# Waits here catch a hang; the test runner stretches them on a small or busy machine.
TIME_SCALE = float(os.environ.get("ORVANE_TIME_SCALE") or 1)
sys.path.insert(0, str(BACKEND_DIR))


def _free_port() -> int:
    with socket.socket() as sock:
        sock.bind(("127.0.0.1", 0))
        return sock.getsockname()[1]


class Backend:
    def __init__(self, test_control: bool):
        self.port = _free_port()
        self.http_base = f"http://127.0.0.1:{self.port}"
        self.ws_url = f"ws://127.0.0.1:{self.port}/generate-code"
        self.stdout = tempfile.TemporaryFile()
        self.stderr = tempfile.TemporaryFile()
        # With test control through its own launcher; without, the way the shell launches it.
        if test_control:
            command = [str(BACKEND_DIR / "server.py"), "--test-control", "--port", str(self.port)]
        else:
            command = ["-m", "uvicorn", "main:app", "--host", "127.0.0.1", "--port", str(self.port)]
        self.process = subprocess.Popen(["/usr/bin/python3", *command], cwd=BACKEND_DIR, stdout=self.stdout,
                                        stderr=self.stderr)
        deadline = time.monotonic() + 30 * TIME_SCALE
        while True:
            try:
                if self.request("GET", "/health")[0] == 200:
                    return
            except OSError:
                pass
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.stop()
                raise RuntimeError("backend did not start:\n" + self.output(self.stderr))
            time.sleep(0.05)

    def request(self, method: str, path: str, body=None, headers=None, raw: bytes | None = None):
        """(status, headers with lower-case names, body bytes); error statuses do not raise."""
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
        req = urllib.request.Request(self.http_base + path, data=data, method=method, headers=headers or {})
        if data is not None and "Content-Type" not in (headers or {}):
            req.add_header("Content-Type", "application/json")
        try:
            with urllib.request.urlopen(req, timeout=30 * TIME_SCALE) as res:
                return res.status, {k.lower(): v for k, v in res.headers.items()}, res.read()
        except urllib.error.HTTPError as err:
            return err.code, {k.lower(): v for k, v in err.headers.items()}, err.read()

    def json(self, method: str, path: str, body=None, headers=None):
        status, _, data = self.request(method, path, body, headers)
        return status, (json.loads(data) if data else None)

    def scenario(self, **scenario) -> None:
        status, answer = self.json("POST", "/__test__/scenario", scenario)
        assert status == 200, answer

    def sockets(self, until=None) -> list[dict]:
        """The socket log; with `until`, polls until it holds for the last socket."""
        deadline = time.monotonic() + 30 * TIME_SCALE
        while True:
            sockets = self.json("GET", "/__test__/log")[1]["sockets"]
            if until is None or (sockets and until(sockets[-1])) or time.monotonic() > deadline:
                return sockets
            time.sleep(0.02)

    @staticmethod
    def output(stream) -> str:
        stream.seek(0)
        return stream.read().decode("utf-8", "replace")

    def stop(self) -> None:
        self.process.terminate()
        try:
            self.process.wait(10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()


def create_request(text: str = "", num_variants=2, **extra) -> dict:
    return {"openAiApiKey": "sk-test-secret", "generatedCodeConfig": "html_css", "numVariants": num_variants,
            "generationType": "create", "inputMode": "text",
            "prompt": {"text": text, "images": [], "videos": []}, "designSystem": None, **extra}


class Played:
    """Everything one socket received, and how it ended."""

    def __init__(self, texts, close_code, close_reason, error=None):
        self.texts, self.close_code, self.close_reason, self.error = texts, close_code, close_reason, error
        self.messages = []
        for text in texts:
            try:
                self.messages.append(json.loads(text))
            except ValueError:
                self.messages.append(None)

    def of_type(self, kind: str) -> list[dict]:
        return [m for m in self.messages if m and m.get("type") == kind]

    def code_of(self, variant: int) -> str:
        """What the client would hold: chunks appended, setCode replacing."""
        code = ""
        for m in self.messages:
            if m and m.get("variantIndex") == variant:
                if m["type"] == "chunk":
                    code += m.get("value", "")
                elif m["type"] == "setCode":
                    code = m["value"]
        return code


async def _play(url: str, request, on_message=None, timeout: float = 30 * TIME_SCALE) -> Played:
    texts = []
    async with websockets.connect(url, max_size=None, close_timeout=5) as ws:
        await ws.send(request if isinstance(request, (str, bytes)) else json.dumps(request))
        error = None
        try:
            async with asyncio.timeout(timeout):
                async for text in ws:
                    texts.append(text)
                    if on_message and await on_message(ws, text, len(texts)):
                        break
        except websockets.ConnectionClosed as exc:
            error = exc
        if on_message:
            await ws.wait_closed()
    return Played(texts, ws.close_code, ws.close_reason, error)


def play(url: str, request, on_message=None, timeout: float = 30 * TIME_SCALE) -> Played:
    return asyncio.run(_play(url, request, on_message, timeout))
