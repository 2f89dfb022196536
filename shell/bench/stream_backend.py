"""The stand-in backend as the streaming bench runs it: `main:app` of services/backend, wrapped so
that the wall-clock times of the first and last `chunk` message it sends are known.

    python3 -m uvicorn stream_backend:app --app-dir shell/bench --port 7001

GET /__bench__/chunks answers {"count", "firstMs", "lastMs"} (epoch milliseconds, the clock a
page reads as performance.timeOrigin + performance.now()); POST /__bench__/reset clears them."""
import json
import os
import sys
import time
from pathlib import Path

BACKEND_DIR = Path(os.environ.get("ORVANE_BENCH_BACKEND_DIR",
                                  Path(__file__).resolve().parents[2] / "services" / "backend"))
sys.path.insert(0, str(BACKEND_DIR))
os.chdir(BACKEND_DIR)

from app import build_app, setup_logging  # noqa: E402  (after the path is set)

setup_logging()
backend_app = build_app(test_control=True)

chunks = {"count": 0, "firstMs": None, "lastMs": None}


def is_chunk(text):
    if '"chunk"' not in text:
        return False
    try:
        return json.loads(text).get("type") == "chunk"
    except ValueError:
        return False


async def answer(send, body):
    data = json.dumps(body).encode()
    await send({"type": "http.response.start", "status": 200,
                "headers": [(b"content-type", b"application/json"), (b"content-length", str(len(data)).encode())]})
    await send({"type": "http.response.body", "body": data})


async def app(scope, receive, send):
    if scope["type"] == "http" and scope["path"].startswith("/__bench__/"):
        if scope["path"] == "/__bench__/reset":
            chunks.update(count=0, firstMs=None, lastMs=None)
        await answer(send, chunks)
        return
    if scope["type"] != "websocket":
        await backend_app(scope, receive, send)
        return

    async def timed_send(message):
        await send(message)
        if message.get("type") == "websocket.send" and is_chunk(message.get("text") or ""):
            now = time.time() * 1000
            chunks["count"] += 1
            chunks["lastMs"] = now
            if chunks["firstMs"] is None:
                chunks["firstMs"] = now

    await backend_app(scope, receive, timed_send)
