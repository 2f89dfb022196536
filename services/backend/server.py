#!/usr/bin/python3
"""Stand-in generation backend. Run: /usr/bin/python3 services/backend/server.py [--test-control] [--port 7001]"""

from __future__ import annotations

import argparse
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from app import build_app, setup_logging  # noqa: E402
from session import WS_MAX_MESSAGE_BYTES  # noqa: E402


def parse_args(argv: list[str]) -> argparse.Namespace:
    p = argparse.ArgumentParser(description="Stand-in of the Orvane AI generation backend.")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=7001)
    p.add_argument("--test-control", action="store_true",
                   help="enable the /__test__/ endpoints and prompt markers (scenarios, forced answers, log)")
    p.add_argument("--log-level", default="info")
    return p.parse_args(argv)


def main(argv: list[str]) -> int:
    args = parse_args(argv)
    import uvicorn

    setup_logging()
    uvicorn.run(build_app(args.test_control), host=args.host, port=args.port, log_level=args.log_level.lower(),
                ws_max_size=WS_MAX_MESSAGE_BYTES, lifespan="off")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
