"""The HTTP routes the workspace calls."""

from __future__ import annotations

import hashlib
import io
import json
import uuid
import zipfile
from typing import Any

from starlette.requests import Request
from starlette.responses import JSONResponse, Response
from starlette.routing import Route

from errors import ApiError
from pngimage import png_data_url

MAX_JSON_BODY = 64 * 1024 * 1024


def error(status: int, detail: str) -> JSONResponse:
    return JSONResponse({"detail": detail}, status_code=status)


async def json_body(request: Request) -> Any:
    """The parsed JSON body; raises ApiError with a message the caller can show."""
    body = await request.body()
    if len(body) > MAX_JSON_BODY:
        raise ApiError(413, "request body too large")
    try:
        return json.loads(body)
    except (ValueError, UnicodeDecodeError, RecursionError):
        raise ApiError(400, "request body is not valid JSON") from None



def _object(data: Any) -> dict:
    if not isinstance(data, dict):
        raise ApiError(422, "request body must be a JSON object")
    return data


def _text_field(data: dict, key: str, required: bool) -> str | None:
    if key not in data:
        if required:
            raise ApiError(422, f"'{key}' is required")
        return None
    value = data[key]
    if not isinstance(value, str):
        raise ApiError(422, f"'{key}' must be a string")
    return value


class DesignSystems:
    """Kept in memory, in creation order."""

    def __init__(self):
        self.items: dict[str, dict] = {}

    def reset(self) -> None:
        self.items.clear()

    async def list(self, request: Request) -> Response:
        return JSONResponse(list(self.items.values()))

    async def create(self, request: Request) -> Response:
        data = _object(await json_body(request))
        name = _text_field(data, "name", required=True)
        content = _text_field(data, "content", required=False) or ""
        item = {"id": uuid.uuid4().hex, "name": name, "content": content}
        self.items[item["id"]] = item
        return JSONResponse(item, status_code=201)

    async def update(self, request: Request) -> Response:
        item = self.items.get(request.path_params["id"])
        if item is None:
            return error(404, "Design system not found")
        data = _object(await json_body(request))
        changes = {k: v for k in ("name", "content") if (v := _text_field(data, k, required=False)) is not None}
        item.update(changes)
        return JSONResponse(item)

    async def delete(self, request: Request) -> Response:
        if self.items.pop(request.path_params["id"], None) is None:
            return error(404, "Design system not found")
        return Response(status_code=204)


async def health(request: Request) -> Response:
    return JSONResponse({"ok": True})


async def capabilities(request: Request) -> Response:
    # The stand-in has no headless browser to check its own output.
    return JSONResponse({"screenshot_preview": False})


async def screenshot(request: Request) -> Response:
    """A picture standing in for a capture of the page; the address is never fetched."""
    data = _object(await json_body(request))
    url = (_text_field(data, "url", required=True) or "").strip()
    if not url:
        raise ApiError(422, "'url' must not be empty")
    _text_field(data, "apiKey", required=False)
    return JSONResponse({"url": png_data_url(320, 200, url)})


async def export(request: Request) -> Response:
    data = _object(await json_body(request))
    code = _text_field(data, "code", required=True)
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", compression=zipfile.ZIP_DEFLATED) as archive:
        archive.writestr("index.html", code)
    name = "orvane-page-%s.zip" % hashlib.sha256(code.encode("utf-8")).hexdigest()[:8]
    return Response(buffer.getvalue(), media_type="application/zip",
                    headers={"Content-Disposition": f'attachment; filename="{name}"'})


def api_routes(design_systems: DesignSystems) -> list[Route]:
    return [
        Route("/health", health, methods=["GET"]),
        Route("/api/capabilities", capabilities, methods=["GET"]),
        Route("/api/screenshot", screenshot, methods=["POST"]),
        Route("/api/export", export, methods=["POST"]),
        Route("/api/design-systems", design_systems.list, methods=["GET"]),
        Route("/api/design-systems", design_systems.create, methods=["POST"]),
        Route("/api/design-systems/{id}", design_systems.update, methods=["PATCH"]),
        Route("/api/design-systems/{id}", design_systems.delete, methods=["DELETE"]),
    ]
