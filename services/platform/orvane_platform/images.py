"""Recognises the picture formats the console may upload by their bytes, never by a declared type."""

from __future__ import annotations

import re

ALLOWED_TYPES = ("image/png", "image/jpeg", "image/gif", "image/webp", "image/svg+xml", "image/x-icon")

_SVG_HEAD = re.compile(
    r"(?:<\?xml[^>]*\?>\s*)?(?:<!--.*?-->\s*|<!DOCTYPE[^>]*>\s*)*<svg[\s>/]", re.DOTALL | re.IGNORECASE
)


def sniff_image(data: bytes) -> str | None:
    """The picture type of `data`, or None when it is no picture of an allowed type."""
    if data.startswith(b"\x89PNG\r\n\x1a\n"):
        return "image/png"
    if data.startswith(b"\xff\xd8\xff"):
        return "image/jpeg"
    if data[:6] in (b"GIF87a", b"GIF89a"):
        return "image/gif"
    if len(data) >= 12 and data[:4] == b"RIFF" and data[8:12] == b"WEBP":
        return "image/webp"
    if len(data) >= 6 and data[:4] == b"\x00\x00\x01\x00" and data[4:6] != b"\x00\x00":
        return "image/x-icon"
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError:
        return None
    if _SVG_HEAD.match(text.lstrip("\ufeff \t\r\n")):
        return "image/svg+xml"
    return None


def declared_type_acceptable(declared: str | None) -> bool:
    """Browsers send an image type or, for unknown extensions, nothing or octet-stream."""
    base = (declared or "").split(";")[0].strip().lower()
    return base in ("", "application/octet-stream", "image/jpg", "image/vnd.microsoft.icon") or base in ALLOWED_TYPES
