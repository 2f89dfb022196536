#!/usr/bin/python3
"""Draws the interface's own pictures (icons, sharing card, logos) as PNG files into public/.

Run once when the pictures change; the results are committed.
"""
import math
import struct
import zlib
from pathlib import Path

PUBLIC = Path(__file__).resolve().parent.parent / "public"


def png(width, height, pixel):
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows.extend(pixel(x, y))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(bytes(rows), 9)) + chunk(b"IEND", b""))


def mix(a, b, t):
    return tuple(round(a[i] + (b[i] - a[i]) * t) for i in range(3))


def mark(size, inner, outer, dot=None):
    """A rounded square with a violet gradient and a white loom-like 'O' ring."""
    r = size * 0.22
    def pixel(x, y):
        cx, cy = x + 0.5, y + 0.5
        dx = max(r - cx, 0, cx - (size - r))
        dy = max(r - cy, 0, cy - (size - r))
        if math.hypot(dx, dy) > r:
            return (0, 0, 0, 0)
        colour = mix(inner, outer, (cx + cy) / (2 * size))
        d = math.hypot(cx - size / 2, cy - size / 2)
        if size * 0.2 < d < size * 0.32:
            colour = (255, 255, 255)
        if dot and math.hypot(cx - size * 0.74, cy - size * 0.26) < size * 0.14:
            colour = dot
        return (*colour, 255)
    return png(size, size, pixel)


def card(width, height):
    def pixel(x, y):
        base = mix((49, 27, 146), (124, 58, 237), x / width)
        wave = math.sin(x / 37 + y / 53) * 0.5 + 0.5
        colour = mix(base, (167, 139, 250), wave * 0.35)
        d = math.hypot(x - width * 0.3, y - height / 2)
        if height * 0.16 < d < height * 0.24:
            colour = (255, 255, 255)
        return (*colour, 255)
    return png(width, height, pixel)


def logo(colour, shape):
    size = 96
    def pixel(x, y):
        cx, cy = x - size / 2 + 0.5, y - size / 2 + 0.5
        inside = {
            "circle": math.hypot(cx, cy) < 40,
            "square": abs(cx) < 34 and abs(cy) < 34,
            "diamond": abs(cx) + abs(cy) < 44,
            "ring": 26 < math.hypot(cx, cy) < 42,
            "bars": abs(cy) < 36 and int((cx + 48) // 16) % 2 == 0,
            "triangle": cy < 34 and abs(cx) < (cy + 40) * 0.6,
        }[shape]
        return (*colour, 255) if inside else (0, 0, 0, 0)
    return png(size, size, pixel)


def main():
    violet, indigo = (139, 92, 246), (67, 56, 202)
    (PUBLIC / "favicon").mkdir(parents=True, exist_ok=True)
    (PUBLIC / "favicon" / "main.png").write_bytes(mark(64, violet, indigo))
    (PUBLIC / "favicon" / "coding.png").write_bytes(mark(64, (251, 146, 60), (220, 38, 38), dot=(255, 255, 255)))
    (PUBLIC / "brand").mkdir(exist_ok=True)
    (PUBLIC / "brand" / "twitter-summary-card.png").write_bytes(card(600, 314))
    (PUBLIC / "logos").mkdir(exist_ok=True)
    logos = {
        "amazon": ((245, 158, 11), "bars"),
        "baidu": ((37, 99, 235), "circle"),
        "bytedance": ((14, 165, 233), "triangle"),
        "microsoft": ((16, 185, 129), "square"),
        "mit": ((190, 18, 60), "diamond"),
        "stanford": ((127, 29, 29), "ring"),
    }
    for name, (colour, shape) in logos.items():
        (PUBLIC / "logos" / f"{name}.png").write_bytes(logo(colour, shape))


if __name__ == "__main__":
    main()
