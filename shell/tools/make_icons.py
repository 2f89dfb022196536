#!/usr/bin/python3
"""Draws the program's icons (a ring on a rounded indigo tile) and writes them to shell/icons/.

Run by hand when the picture changes; the outputs are kept in the repository:
32x32.png, 128x128.png, 128x128@2x.png, icon.png (256) and window-16.rgba, the raw
16x16 RGBA window icon (straight alpha, rows from the top) that the build compiles in.
"""
import math
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "icons")


def coverage(size, px, py):
    """Colour (r, g, b, a) at a point of the unit tile; a in 0..1."""
    x, y = px / size, py / size
    # rounded square tile
    r = 0.22
    dx = max(abs(x - 0.5) - (0.5 - r), 0.0)
    dy = max(abs(y - 0.5) - (0.5 - r), 0.0)
    if dx * dx + dy * dy > r * r:
        return (0, 0, 0, 0.0)
    t = (x + y) / 2
    base = (int(79 + (124 - 79) * t), int(70 + (58 - 70) * t), int(229 + (237 - 229) * t))
    # ring
    d = math.hypot(x - 0.5, y - 0.5)
    if 0.21 <= d <= 0.33:
        return (255, 255, 255, 1.0)
    # spark at the ring's upper right
    if math.hypot(x - 0.74, y - 0.26) <= 0.075:
        return (252, 211, 77, 1.0)
    return base + (1.0,)


def render(size, samples=4):
    pixels = bytearray()
    for yy in range(size):
        for xx in range(size):
            acc = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    r, g, b, a = coverage(size, xx + (sx + 0.5) / samples, yy + (sy + 0.5) / samples)
                    acc[0] += r * a
                    acc[1] += g * a
                    acc[2] += b * a
                    acc[3] += a
            n = samples * samples
            alpha = acc[3] / n
            if alpha > 0:
                # straight (not premultiplied) colour
                col = [int(round(c / acc[3])) for c in acc[:3]]
            else:
                col = [0, 0, 0]
            pixels += bytes(col + [int(round(alpha * 255))])
    return bytes(pixels)


def png(size, rgba):
    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = b"".join(b"\x00" + rgba[y * size * 4:(y + 1) * size * 4] for y in range(size))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, size in (("32x32.png", 32), ("128x128.png", 128), ("128x128@2x.png", 256), ("icon.png", 256)):
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(png(size, render(size)))
    with open(os.path.join(OUT, "window-16.rgba"), "wb") as f:
        f.write(render(16))


main()
