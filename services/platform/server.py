#!/usr/bin/python3
"""Stand-in platform service. Run: /usr/bin/python3 services/platform/server.py [--dev] [--port 7002]"""

from __future__ import annotations

import argparse
import logging
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)

from orvane_platform.app import build_app  # noqa: E402
from orvane_platform.settings import Settings  # noqa: E402

DEFAULT_DB = os.path.join(HERE, "data", "platform.sqlite3")
DEV_AUTO_PAY_S = 8.0


def parse_args(argv: list[str]) -> argparse.Namespace:
    p = argparse.ArgumentParser(description="Stand-in of the Orvane AI platform service.")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=7002)
    p.add_argument("--db", default=DEFAULT_DB, help="SQLite file (created when missing)")
    p.add_argument("--dev", action="store_true",
                   help="development: dev_code in SMS answers, test control, demo payment after --auto-pay seconds")
    p.add_argument("--test-control", action="store_true", help="enable the /__test__/ endpoints")
    p.add_argument("--operators", default="13800000000",
                   help="comma-separated phones of operator accounts (may save the configuration and upload)")
    p.add_argument("--auto-pay", type=float, default=None,
                   help=f"seconds after which an order counts as paid; 0 = never (default {DEV_AUTO_PAY_S:g} with --dev, else 0)")
    p.add_argument("--code-ttl", type=float, default=300.0, help="SMS code lifetime in seconds")
    p.add_argument("--token-ttl", type=float, default=30 * 24 * 3600.0, help="session token lifetime in seconds")
    p.add_argument("--log-level", default="info")
    return p.parse_args(argv)


def settings_from(args: argparse.Namespace) -> Settings:
    auto_pay = args.auto_pay if args.auto_pay is not None else (DEV_AUTO_PAY_S if args.dev else 0.0)
    operators = tuple(p.strip() for p in args.operators.split(",") if p.strip())
    return Settings(
        db_path=args.db,
        dev=args.dev,
        test_control=args.test_control or args.dev,
        operators=operators,
        code_ttl_s=args.code_ttl,
        token_ttl_s=args.token_ttl,
        auto_pay_s=max(auto_pay, 0.0),
    )


def main(argv: list[str]) -> int:
    args = parse_args(argv)
    if args.db != ":memory:":
        os.makedirs(os.path.dirname(os.path.abspath(args.db)), exist_ok=True)
    settings = settings_from(args)
    logging.basicConfig(level=args.log_level.upper(), format="[platform] %(levelname)s %(message)s")
    import uvicorn

    app = build_app(settings)
    mode = "dev" if settings.dev else ("test-control" if settings.test_control else "plain")
    logging.getLogger("orvane_platform").info(
        "starting on http://%s:%d (%s mode, db %s)", args.host, args.port, mode, settings.db_path)
    uvicorn.run(app, host=args.host, port=args.port, log_level=args.log_level.lower(),
                lifespan="off", log_config=None)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
