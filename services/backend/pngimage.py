"""Small real PNG images, written with zlib and struct only."""

from __future__ import annotations

import base64
import hashlib
import struct
import zlib


def _chunk(kind: bytes, data: bytes) -> bytes:
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def render_png(width: int, height: int, seed: str = "") -> bytes:
    """An RGB picture: a diagonal gradient between two colours taken from `seed`, with a
    light bar near the top standing in for a page header."""
    digest = hashlib.sha256(seed.encode("utf-8")).digest()
    c1, c2 = digest[0:3], digest[3:6]
    rows = bytearray()
    bar_end = max(1, height // 8)
    for y in range(height):
        rows.append(0)  # filter type: none
        for x in range(width):
            if y < bar_end:
                rows += b"\xf8\xfa\xfc"
                continue
            t = (x + y) / max(1, width + height - 2)
            rows += bytes(int(a + (b - a) * t) for a, b in zip(c1, c2))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + _chunk(b"IHDR", header)
            + _chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + _chunk(b"IEND", b""))


def png_data_url(width: int, height: int, seed: str = "") -> str:
    return "data:image/png;base64," + base64.b64encode(render_png(width, height, seed)).decode("ascii")
