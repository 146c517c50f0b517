#!/usr/bin/env python3
"""Draws the logo of the EMG trace window and writes it as data/EMGLOGO.BMP (200 x 50, 24-bit).

The picture: a teal badge with a white muscle-signal burst (a sine burst under a bell-shaped envelope)
on its left, and the name "KELVANE" in the program's own 5 x 9 glyphs (tools/fonts/glyphs5x9.txt),
drawn three times their size, on its right.

    tools/make_logo.py        rewrite data/EMGLOGO.BMP
"""

import math
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "data" / "EMGLOGO.BMP"
GLYPHS = ROOT / "tools" / "fonts" / "glyphs5x9.txt"

WIDTH, HEIGHT = 200, 50
TEAL = (0x00, 0x80, 0x80)
WHITE = (0xFF, 0xFF, 0xFF)
YELLOW = (0xFF, 0xD7, 0x00)
NAME = "KELVANE"
SCALE = 3


def load_glyphs():
    glyphs, code, rows = {}, None, []
    for line in GLYPHS.read_text().splitlines():
        if line.startswith("@"):
            code, rows = int(line.split()[1], 16), []
            glyphs[code] = rows
        elif code is not None and line and line[0] in ".#":
            rows.append(line)
    return glyphs


def in_badge(x, y):
    """A rounded rectangle over the whole picture, corner radius 10."""
    r = 10
    cx = min(max(x, r), WIDTH - 1 - r)
    cy = min(max(y, r), HEIGHT - 1 - r)
    return math.hypot(x - cx, y - cy) <= r


def main():
    pixels = [[WHITE] * WIDTH for _ in range(HEIGHT)]
    for y in range(HEIGHT):
        for x in range(WIDTH):
            if in_badge(x, y):
                pixels[y][x] = TEAL
    # the signal burst in the left 50 pixels
    for x in range(6, 50):
        t = (x - 6) / 44
        v = math.sin(t * 9 * math.pi) * math.exp(-((t - 0.5) ** 2) / 0.04)
        yc = 25 - 16 * v
        for y in range(HEIGHT):
            if abs(y - yc) < 1.6:
                pixels[y][x] = YELLOW
    # the name
    glyphs = load_glyphs()
    x0 = 56
    for ch in NAME:
        rows = glyphs[ord(ch)]
        for gy, row in enumerate(rows[:7]):
            for gx, cell in enumerate(row):
                if cell == "#":
                    for dy in range(SCALE):
                        for dx in range(SCALE):
                            pixels[14 + gy * SCALE + dy][x0 + gx * SCALE + dx] = WHITE
        x0 += 6 * SCALE - 1
    # 24-bit bottom-up BMP
    stride = (WIDTH * 3 + 3) & ~3
    data = bytearray()
    for y in range(HEIGHT - 1, -1, -1):
        row = bytearray()
        for r, g, b in pixels[y]:
            row += bytes((b, g, r))
        row += b"\0" * (stride - len(row))
        data += row
    header = struct.pack("<2sIHHI", b"BM", 54 + len(data), 0, 0, 54)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(data), 2835, 2835, 0, 0)
    OUTPUT.write_bytes(header + info + data)


if __name__ == "__main__":
    main()
