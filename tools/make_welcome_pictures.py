#!/usr/bin/env python3
"""Writes the welcome pictures of the connection screen (vector picture files) from the descriptions below.

A vector picture is a run of 10-byte records of five signed 16-bit little-endian words. The first 16
records are the palette: (entry, colour high word, colour low word, 0xFFFF, 0xFFFF), the colour a Windows
colour value 0x00BBGGRR, or 0xFFFF 0xFFFF to keep the entry's default. Every later record is a line
(colour entry, x1, y1, x2, y2) in the 640 x 480 screen area; the screen adds its drawing origin. The
reader orders the two ends of a line on each axis separately, so a record can only fall to the right:
rising lines are written as horizontal runs.

The screen clears the area to its background (teal) and writes its own lines over the picture: the two
welcome lines at y 250 and 300, "Connecting via COM n ..." at y 342 and 378, the program line at y 415
and the module's serial number at (10, 440). So the pictures keep the band from y 230 to the bottom free of
drawing and decorate the top and the frame: a header band with an emblem (the part of the arm that the
system serves, drawn in white in a ring) and a muscle-signal trace, the whole area framed.

The serial-number line is drawn opaque and is the widest of them: in the program's 32-pixel serif face
"Connected to Electronics Module Serial #65535!" covers x 10 to 636 and y 440 to 475. The frame encloses
it with a few pixels to spare, so it reaches past the 640 x 480 area to the right and below (the main
picture has room for that).

    tools/make_welcome_pictures.py        rewrite data/ctrlfrm0.stg ... data/ctrlfrm3.stg, data/ctlfrm2b.stg
"""

import math
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "data"

# Palette entries the pictures use (the others keep the screen's colours).
BAND, ACCENT, RULE, TRACE, WHITE = 1, 2, 8, 14, 15


def tcolor(r, g, b):
    return r | (g << 8) | (b << 16)


# Per system: the header band, its accent (ring and rules) and the signal trace.
SCHEMES = {
    "corlan": {BAND: tcolor(0, 78, 96), ACCENT: tcolor(120, 200, 230), RULE: tcolor(64, 164, 164),
               TRACE: tcolor(255, 215, 0)},
    "ostrel": {BAND: tcolor(16, 72, 72), ACCENT: tcolor(140, 220, 170), RULE: tcolor(64, 164, 164),
               TRACE: tcolor(255, 215, 0)},
    "vantor": {BAND: tcolor(40, 56, 96), ACCENT: tcolor(230, 190, 90), RULE: tcolor(64, 164, 164),
               TRACE: tcolor(255, 215, 0)},
}

# Emblems: strokes in a 100 x 100 box centred on the ring's centre (0, 0), y downwards. Each stroke is a
# polyline drawn three pixels wide; ("ring", r) is a small circle.
UPPER_ARM = [(-34, -30), (-8, 8)]
FOREARM = [(-8, 8), (26, -18)]
HAND = [[(26, -18), (34, -30)], [(26, -18), (38, -24)], [(26, -18), (38, -16)], [(26, -18), (22, -32)]]
HAND_OUTLINE = [(-14, -8), (-14, 10), (-7, 20), (8, 20), (14, 10), (14, -6)]
FINGERS = [[(-14, -8), (-14, -22)], [(-5, -6), (-5, -32)], [(4, -6), (4, -34)], [(14, -6), (14, -26)]]
THUMB = [(-14, 4), (-27, -8)]
WRIST = [[(-7, 20), (-7, 40)], [(8, 20), (8, 40)]]
EMBLEMS = {
    # the whole arm: shoulder, elbow, hand
    "arm": [UPPER_ARM, FOREARM] + HAND + [("ring", (-34, -30), 6)],
    # the elbow joint and the two segments it moves
    "elbow": [UPPER_ARM, FOREARM, ("ring", (-8, 8), 9), ("arc", (-8, 8), 20, 200, 320)],
    # an open hand on its wrist
    "hand": [HAND_OUTLINE] + FINGERS + [THUMB] + WRIST,
    # the hand on a wrist that turns
    "hand_wrist": [HAND_OUTLINE] + FINGERS + [THUMB] + WRIST + [("arc", (1, 34), 24, 200, 340),
                                                            [(22, 27), (23, 34), (16, 32)]],
}

PICTURES = {
    "ctrlfrm0.stg": ("ostrel", "arm"),
    "ctrlfrm1.stg": ("ostrel", "elbow"),
    "ctlfrm2b.stg": ("ostrel", "hand_wrist"),
    "ctrlfrm2.stg": ("corlan", "hand"),
    "ctrlfrm3.stg": ("vantor", "arm"),
}

WIDTH, HEIGHT = 640, 480
# The framed area: wider and taller than the screen area, so the serial-number line fits inside.
FRAME_RIGHT, FRAME_BOTTOM = 646, 484
EMBLEM_CENTRE = (92, 96)
RING_RADIUS = 58


class Picture:
    def __init__(self, scheme):
        self.records = []
        for entry in range(16):
            colour = scheme.get(entry)
            hi, lo = (0xFFFF, 0xFFFF) if colour is None else (colour >> 16, colour & 0xFFFF)
            self.records.append((entry, hi, lo, 0xFFFF, 0xFFFF))

    def line(self, colour, x1, y1, x2, y2):
        x1, y1, x2, y2 = round(x1), round(y1), round(x2), round(y2)
        if (x2 - x1) * (y2 - y1) >= 0:
            self.records.append((colour, x1, y1, x2, y2))
            return
        # A reader sorts each axis of a line on its own, which turns a rising line into a falling one:
        # rising lines go in as one horizontal run per row.
        runs = {}
        steps = max(abs(x2 - x1), abs(y2 - y1))
        for i in range(steps + 1):
            x = round(x1 + (x2 - x1) * i / steps)
            y = round(y1 + (y2 - y1) * i / steps)
            lo, hi = runs.get(y, (x, x))
            runs[y] = (min(lo, x), max(hi, x))
        for y, (lo, hi) in sorted(runs.items()):
            self.records.append((colour, lo, y, hi, y))

    def fill(self, colour, x1, y1, x2, y2):
        for y in range(y1, y2 + 1):
            self.line(colour, x1, y, x2, y)

    def frame(self, colour, x1, y1, x2, y2):
        self.line(colour, x1, y1, x2, y1)
        self.line(colour, x1, y2, x2, y2)
        self.line(colour, x1, y1, x1, y2)
        self.line(colour, x2, y1, x2, y2)

    def circle(self, colour, cx, cy, r, start=0, end=360, width=1):
        steps = max(12, int(2 * math.pi * r * abs(end - start) / 360 / 4))
        # half-pixel radii leave no gaps between the rounded rings of a thick circle
        for w in range(2 * width - 1):
            rr = r + (w - (width - 1)) / 2
            points = [(cx + rr * math.cos(math.radians(start + (end - start) * i / steps)),
                       cy + rr * math.sin(math.radians(start + (end - start) * i / steps)))
                      for i in range(steps + 1)]
            self.polyline(colour, points)

    def polyline(self, colour, points, width=1):
        offsets = [(0, 0)] if width == 1 else [(0, 0), (1, 0), (0, 1), (-1, 0), (0, -1)]
        for (x1, y1), (x2, y2) in zip(points, points[1:]):
            for dx, dy in offsets:
                self.line(colour, x1 + dx, y1 + dy, x2 + dx, y2 + dy)

    def write(self, path):
        data = b"".join(struct.pack("<5H", *(v & 0xFFFF for v in record)) for record in self.records)
        path.write_bytes(data)


def emblem(picture, strokes):
    cx, cy = EMBLEM_CENTRE
    picture.circle(ACCENT, cx, cy, RING_RADIUS, width=3)
    picture.circle(WHITE, cx, cy, RING_RADIUS - 6)
    for stroke in strokes:
        if isinstance(stroke, tuple) and stroke[0] == "ring":
            _, (x, y), r = stroke
            picture.circle(WHITE, cx + x, cy + y, r, width=3)
        elif isinstance(stroke, tuple) and stroke[0] == "arc":
            _, (x, y), r, a, b = stroke
            picture.circle(ACCENT, cx + x, cy + y, r, a, b, width=2)
        else:
            picture.polyline(WHITE, [(cx + x, cy + y) for x, y in stroke], width=3)


def signal_trace(picture):
    """A burst of muscle signal: quiet, a swelling burst, quiet again."""
    points = []
    x0, x1, y = 176, 604, 96
    for i in range(0, x1 - x0 + 1, 3):
        t = i / (x1 - x0)
        envelope = math.exp(-((t - 0.5) / 0.16) ** 2)
        wobble = math.sin(i * 0.9) * 0.6 + math.sin(i * 2.3) * 0.4
        points.append((x0 + i, y - 34 * envelope * wobble))
    picture.polyline(TRACE, points)
    picture.line(RULE, x0, y + 42, x1, y + 42)


def build(scheme_name, emblem_name):
    picture = Picture(SCHEMES[scheme_name])
    # the frame of the whole area, doubled
    picture.frame(WHITE, 2, 2, FRAME_RIGHT, FRAME_BOTTOM)
    picture.frame(RULE, 6, 6, FRAME_RIGHT - 4, FRAME_BOTTOM - 4)
    # header band with its emblem and the signal trace
    picture.fill(BAND, 7, 7, FRAME_RIGHT - 5, 190)
    picture.line(ACCENT, 7, 191, FRAME_RIGHT - 5, 191)
    picture.line(ACCENT, 7, 193, FRAME_RIGHT - 5, 193)
    emblem(picture, EMBLEMS[emblem_name])
    signal_trace(picture)
    # a rule above the welcome lines
    picture.line(RULE, 100, 232, WIDTH - 100, 232)
    return picture


def main():
    for name, (scheme, emblem_name) in PICTURES.items():
        build(scheme, emblem_name).write(DATA / name)
        print(DATA / name)


if __name__ == "__main__":
    main()
