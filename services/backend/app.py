"""Assembles the service: routes, error answers and the outer edge layer."""

from __future__ import annotations

import logging
import sys

from starlette.applications import Starlette
from starlette.exceptions import HTTPException
from starlette.requests import Request
from starlette.responses import JSONResponse

import testctl
from api import DesignSystems, api_routes
from edge import Edge
from errors import ApiError
from testctl import TestControl

log = logging.getLogger("orvane.backend")


async def on_api_error(request: Request, exc: ApiError) -> JSONResponse:
    return JSONResponse({"detail": exc.detail}, status_code=exc.status, headers=exc.headers)


async def on_http_error(request: Request, exc: HTTPException) -> JSONResponse:
    return JSONResponse({"detail": exc.detail}, status_code=exc.status_code, headers=getattr(exc, "headers", None))


async def on_crash(request: Request, exc: Exception) -> JSONResponse:
    return JSONResponse({"detail": "Internal server error"}, status_code=500)


def setup_logging() -> None:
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


def build_app(test_control: bool) -> Edge:
    control = TestControl(test_control)
    design_systems = DesignSystems()
    routes = api_routes(design_systems)
    if test_control:
        routes += testctl.routes(control, design_systems)
    app = Starlette(routes=routes, exception_handlers={
        ApiError: on_api_error, HTTPException: on_http_error, Exception: on_crash})
    return Edge(app, control)
