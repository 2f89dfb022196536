"""Assembles the service: routes, error answers and the outer edge layer."""

from __future__ import annotations

from starlette.applications import Starlette
from starlette.exceptions import HTTPException
from starlette.requests import Request
from starlette.responses import JSONResponse

from . import api, testctl
from .edge import Edge
from .errors import ApiError
from .runtime import Runtime
from .settings import Settings

ROUTE_ERRORS = {404: "接口不存在", 405: "不支持的请求方法"}


async def on_api_error(request: Request, exc: ApiError) -> JSONResponse:
    return JSONResponse({"detail": exc.detail}, status_code=exc.status, headers=exc.headers)


async def on_http_error(request: Request, exc: HTTPException) -> JSONResponse:
    detail = ROUTE_ERRORS.get(exc.status_code, exc.detail)
    return JSONResponse({"detail": detail}, status_code=exc.status_code, headers=exc.headers)


async def on_crash(request: Request, exc: Exception) -> JSONResponse:
    return JSONResponse({"detail": "服务器内部错误"}, status_code=500)


def build_app(settings: Settings) -> Edge:
    runtime = Runtime(settings)
    routes = list(api.routes)
    if settings.test_control:
        routes += testctl.routes
    app = Starlette(
        routes=routes,
        exception_handlers={ApiError: on_api_error, HTTPException: on_http_error, Exception: on_crash},
    )
    app.state.runtime = runtime
    return Edge(app, runtime)
