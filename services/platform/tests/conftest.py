"""Runs the real server in a child process on a free port and talks HTTP to it."""

from __future__ import annotations

import dataclasses
import http.client
import json
import os
import socket
import subprocess
import sys
import time
import uuid

import pytest

SERVER = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "server.py")
OPERATOR = "13800000000"
# Waits here catch a hang; the test runner stretches them on a small or busy machine.
TIME_SCALE = float(os.environ.get("ORVANE_TIME_SCALE") or 1)


@dataclasses.dataclass
class Answer:
    status: int
    headers: dict[str, str]
    body: bytes

    def json(self):
        return json.loads(self.body)

    @property
    def detail(self) -> str:
        return self.json()["detail"]


class Server:
    def __init__(self, tmp_path, *args: str) -> None:
        self.db = str(tmp_path / "platform.sqlite3")
        self.port = _free_port()
        self.out_path = tmp_path / "server.log"
        self._out = open(self.out_path, "wb")
        self.proc = subprocess.Popen(
            [sys.executable, SERVER, "--port", str(self.port), "--db", self.db, *args],
            stdout=self._out, stderr=subprocess.STDOUT, cwd="/",
        )
        deadline = time.monotonic() + 30 * TIME_SCALE
        while True:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=0.2).close()
                break
            except OSError:
                if self.proc.poll() is not None or time.monotonic() > deadline:
                    self.stop()
                    raise RuntimeError("server did not start:\n" + self.output())
                time.sleep(0.05)

    def stop(self) -> None:
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait(5)
        self._out.close()

    def output(self) -> str:
        return self.out_path.read_text(errors="replace")

    def call(self, method: str, path: str, body=None, token: str | None = None,
             headers: dict | None = None, raw: bytes | None = None) -> Answer:
        all_headers = {"Content-Type": "application/json", **(headers or {})}
        if token is not None:
            all_headers["Authorization"] = f"Bearer {token}"
        data = raw if raw is not None else (None if body is None else json.dumps(body).encode())
        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=20)
        try:
            conn.request(method, path, body=data, headers=all_headers)
            resp = conn.getresponse()
            return Answer(resp.status, {k.lower(): v for k, v in resp.getheaders()}, resp.read())
        finally:
            conn.close()

    # Shortcuts over the test-control API.
    def seed(self, phone: str = "13900000001", **fields) -> dict:
        answer = self.call("POST", "/__test__/seed", {"phone": phone, **fields})
        assert answer.status == 200, answer.body
        return answer.json()

    def sms(self, phone: str) -> Answer:
        return self.call("POST", "/api/auth/sms", {"phone": phone})

    def advance(self, seconds: float) -> None:
        assert self.call("POST", "/__test__/clock", {"advance_s": seconds}).status == 200


def _free_port() -> int:
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def multipart(field: str, filename: str, content_type: str, data: bytes) -> tuple[bytes, dict]:
    boundary = uuid.uuid4().hex
    body = (
        f"--{boundary}\r\nContent-Disposition: form-data; name=\"{field}\"; filename=\"{filename}\"\r\n"
        f"Content-Type: {content_type}\r\n\r\n"
    ).encode() + data + f"\r\n--{boundary}--\r\n".encode()
    return body, {"Content-Type": f"multipart/form-data; boundary={boundary}"}


@pytest.fixture(scope="session")
def dev_server(tmp_path_factory):
    server = Server(tmp_path_factory.mktemp("dev"), "--dev")
    yield server
    server.stop()


@pytest.fixture()
def srv(dev_server):
    """The development server, reset to an empty state for each test."""
    assert dev_server.call("POST", "/__test__/reset").status == 200
    return dev_server


@pytest.fixture(scope="session")
def plain_server(tmp_path_factory):
    """Production-like: no dev_code, no test control."""
    server = Server(tmp_path_factory.mktemp("plain"))
    yield server
    server.stop()
