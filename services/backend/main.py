"""Stand-in generation backend, as the shell launches it: `python3 -m uvicorn main:app --host
127.0.0.1 --port 7001`, run from this directory. Never with test control; for that (and for
choosing the port) start server.py."""

from app import build_app, setup_logging

setup_logging()
app = build_app(test_control=False)
