#!/usr/bin/env python3
"""Draws the program's icon from simple shapes and writes it as data/CL2UI.ICO.

The picture: a teal disc with a white forearm rising to a round hand, and a yellow signal trace across
the lower part (the muscle signals that drive the prosthesis). The file holds 16 x 16, 32 x 32 and
48 x 48 images, each 32-bit with alpha and the 1-bit mask that older readers use.

    tools/make_icon.py        rewrite data/CL2UI.ICO
"""

import math
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
OUTPUT = ROOT / "data" / "CL2UI.ICO"

TEAL = (0x00, 0x80, 0x80)
WHITE = (0xFF, 0xFF, 0xFF)
YELLOW = (0xFF, 0xD7, 0x00)
OUTLINE = (0x00, 0x40, 0x40)


def shade(x, y):
    """Colour (r, g, b) or None at a point of the unit square (0..1, y downwards)."""
    dx, dy = x - 0.5, y - 0.5
    r = math.hypot(dx, dy)
    if r > 0.48:
        return None
    # signal trace: a burst of a sine wave across the lower third
    trace_y = 0.72 + 0.07 * math.sin(x * 6 * math.pi) * math.exp(-((x - 0.5) ** 2) / 0.05)
    if abs(y - trace_y) < 0.035 and 0.1 < x < 0.9:
        return YELLOW
    # forearm from the bottom edge up to the wrist, hand as a disc above it
    if abs(x - 0.5) < 0.09 and 0.32 < y < 0.9:
        return WHITE
    if math.hypot(x - 0.5, y - 0.27) < 0.14:
        return WHITE
    if r > 0.44:
        return OUTLINE
    return TEAL


def image(size, samples=4):
    """Rows top to bottom of (r, g, b, a), anti-aliased by supersampling."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            acc = [0, 0, 0]
            hits = 0
            for sy in range(samples):
                for sx in range(samples):
                    c = shade((px + (sx + 0.5) / samples) / size, (py + (sy + 0.5) / samples) / size)
                    if c:
                        hits += 1
                        for i in range(3):
                            acc[i] += c[i]
            n = samples * samples
            if hits:
                row.append(tuple(round(a / hits) for a in acc) + (round(255 * hits / n),))
            else:
                row.append((0, 0, 0, 0))
        rows.append(row)
    return rows


def dib(rows):
    size = len(rows)
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = bytearray()
    for row in reversed(rows):
        for r, g, b, a in row:
            pixels += bytes((b, g, r, a))
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a < 128:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    return header + pixels + mask


def main():
    images = [dib(image(size)) for size in (16, 32, 48)]
    sizes = (16, 32, 48)
    directory = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    entries = b""
    for size, data in zip(sizes, images):
        entries += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(data), offset)
        offset += len(data)
    OUTPUT.write_bytes(directory + entries + b"".join(images))


if __name__ == "__main__":
    main()
