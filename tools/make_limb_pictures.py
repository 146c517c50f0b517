#!/usr/bin/env python3
"""Writes the animation pictures of the motor power displays: 16 frames each of a hand that closes, a
wrist that turns and an elbow that bends, as 128 x 128 Windows bitmaps with a 16-colour palette.

    tools/make_limb_pictures.py      rewrite data/handimg00.bmp ... handimg15.bmp,
                                     data/wristimg00.bmp ... wristimg15.bmp, data/elbowimg00.bmp ... elbowimg15.bmp

Frame 0 is one end of the movement and frame 15 the other; the displays step through the frames in the
direction the motor runs. Each picture is filled with the background of the screens it appears on (teal
on the hand/wrist controller's screens, gold on the elbow's), so it sits on the screen without a border.
The limb is a prosthesis seen from the side (hand and elbow) or from the front (wrist), drawn from
capsules, discs and polygons in a few shades of grey with a dark outline.
"""

import math
import pathlib
import struct

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "data"
SIZE = 128
FRAMES = 16

# Palette (red, green, blue); index order is the bitmap's colour table.
PALETTE = [
    (0, 128, 128),  # 0 teal: hand/wrist screens' background
    (200, 168, 23),  # 1 gold: elbow screens' background
    (24, 24, 32),  # 2 outline
    (150, 156, 166),  # 3 shell, shaded side
    (196, 202, 210),  # 4 shell
    (232, 236, 240),  # 5 shell, lit side
    (70, 76, 88),  # 6 socket and joints
    (255, 255, 0),  # 7 motion mark
    (120, 40, 40),  # 8 palm pad
    (0, 0, 0),
    (0, 0, 0),
    (0, 0, 0),
    (0, 0, 0),
    (0, 0, 0),
    (0, 0, 0),
    (0, 0, 0),
]
TEAL, GOLD, OUTLINE, SHADE, SHELL, LIGHT, JOINT, MARK, PAD = range(9)


class Canvas:
    def __init__(self, background):
        self.px = [[background] * SIZE for _ in range(SIZE)]

    def fill(self, inside, colour, outline=None, width=1.6):
        """Paints every pixel whose centre `inside` accepts; with an outline, first a rim `width` wide."""
        for y in range(SIZE):
            for x in range(SIZE):
                cx, cy = x + 0.5, y + 0.5
                d = inside(cx, cy)
                if d <= 0:
                    self.px[y][x] = colour
                elif outline is not None and d <= width:
                    self.px[y][x] = outline

    def capsule(self, a, b, r, colour, outline=OUTLINE):
        self.fill(lambda x, y: seg_dist(x, y, a, b) - r, colour, outline)

    def disc(self, c, r, colour, outline=OUTLINE):
        self.fill(lambda x, y: math.hypot(x - c[0], y - c[1]) - r, colour, outline)

    def polygon(self, pts, colour, outline=OUTLINE):
        def inside(x, y):
            d = min(seg_dist(x, y, pts[i], pts[(i + 1) % len(pts)]) for i in range(len(pts)))
            return -d if point_in(x, y, pts) else d

        self.fill(inside, colour, outline)

    def ellipse(self, c, rx, ry, colour, outline=OUTLINE):
        rx = max(rx, 0.8)

        def inside(x, y):
            k = math.hypot((x - c[0]) / rx, (y - c[1]) / ry)
            return (k - 1) * min(rx, ry)

        self.fill(inside, colour, outline)


def seg_dist(x, y, a, b):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    n = dx * dx + dy * dy
    t = 0 if n == 0 else max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / n))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy))


def point_in(x, y, pts):
    inside = False
    j = len(pts) - 1
    for i in range(len(pts)):
        xi, yi = pts[i]
        xj, yj = pts[j]
        if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
            inside = not inside
        j = i
    return inside


def step(p, angle_deg, length):
    a = math.radians(angle_deg)
    return (p[0] + length * math.cos(a), p[1] - length * math.sin(a))


def hand(frame):
    """Side view, fingers to the right: frame 0 open, frame 15 closed to a fist."""
    k = frame / (FRAMES - 1)
    c = Canvas(TEAL)
    c.capsule((0, 92), (34, 84), 13, SHADE)  # forearm shell
    c.capsule((0, 92), (20, 88), 13, JOINT)  # socket
    c.polygon([(30, 66), (70, 58), (76, 92), (34, 102)], SHELL)  # palm
    c.polygon([(40, 70), (66, 64), (70, 74), (42, 80)], LIGHT, None)
    # Four fingers seen edge-on, the nearest drawn last; each curls by up to 95, 100 and 80 degrees.
    for n, (base, length, tint) in enumerate(
        [((70, 60), 1.00, SHADE), ((72, 66), 1.05, SHELL), ((73, 73), 1.00, SHELL), ((73, 80), 0.85, LIGHT)]
    ):
        angle = 8 - 4 * n
        p = base
        for seg, (bend, size) in enumerate([(95, 16), (100, 12), (80, 9)]):
            angle -= bend * k
            q = step(p, angle, size * length)
            c.capsule(p, q, 4.6 - 0.6 * seg, tint)
            p = q
    # Thumb from the lower palm, swinging up under the fingers.
    t0 = (46, 96)
    t1 = step(t0, -30 + 75 * k, 18)
    t2 = step(t1, -10 + 95 * k, 13)
    c.capsule(t0, t1, 5.5, LIGHT)
    c.capsule(t1, t2, 4.8, LIGHT)
    return c


def wrist(frame):
    """Front view of the hand on its forearm: it turns from the palm to the back of the hand."""
    theta = math.radians(-90 + 180 * frame / (FRAMES - 1))
    s, co = math.sin(theta), math.cos(theta)
    c = Canvas(TEAL)
    c.capsule((64, 128), (64, 96), 17, SHADE)  # forearm
    c.ellipse((64, 92), 18, 6, JOINT)  # wrist rotator ring
    w = 26 * abs(co) + 5  # half width of the palm as it turns
    face = PAD if co > 0 else SHELL  # palm side towards the viewer, then the back of the hand
    c.polygon([(64 - w, 88), (64 + w, 88), (64 + w * 0.9, 50), (64 - w * 0.9, 50)], face)
    for n in range(4):
        x = 64 + (n - 1.5) * (w * 0.55)
        top = 18 + abs(n - 1.5) * 5
        c.capsule((x, 52), (x, top), max(2.5, 5 * abs(co) + 1.5), SHELL if co <= 0 else LIGHT)
    # The thumb stands out on the side it faces: its place shows which way the hand has turned.
    side = 1 if s >= 0 else -1
    tx = 64 + side * (w + 6 * abs(s) + 3)
    c.capsule((64 + side * w * 0.8, 80), (tx, 58), 5.5, LIGHT)
    # Turn mark under the ring: a bar whose end follows the rotation.
    c.capsule((36, 112), (92, 112), 2.2, JOINT, None)
    c.disc((64 + 28 * s, 112), 4.5, MARK)
    return c


def elbow(frame):
    """Side view: the upper arm hangs from the top, the forearm lifts from straight down to 135 degrees."""
    k = frame / (FRAMES - 1)
    c = Canvas(GOLD)
    joint = (46, 60)
    c.capsule((40, -10), joint, 15, SHADE)  # upper arm in its socket
    c.capsule((40, -10), (42, 30), 15, JOINT)
    angle = -90 + 135 * k  # straight down is -90 degrees
    wrist_at = step(joint, angle, 50)
    c.capsule(joint, wrist_at, 12, SHELL)
    c.capsule(step(joint, angle, 14), step(joint, angle, 40), 6, LIGHT, None)
    c.disc(wrist_at, 9, LIGHT)  # the hand's stump
    c.disc(joint, 11, JOINT)
    c.disc(joint, 4, MARK, None)
    return c


def write_bmp(path, canvas):
    """4 bits per pixel, bottom row first, rows padded to 4 bytes."""
    row = SIZE // 2
    pixels = bytearray()
    for y in range(SIZE - 1, -1, -1):
        line = canvas.px[y]
        for x in range(0, SIZE, 2):
            pixels.append((line[x] << 4) | line[x + 1])
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in PALETTE)
    offset = 14 + 40 + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, SIZE, SIZE, 1, 4, 0, row * SIZE, 2835, 2835, 16, 16)
    path.write_bytes(header + info + table + bytes(pixels))


def main():
    for name, draw in (("handimg", hand), ("wristimg", wrist), ("elbowimg", elbow)):
        for frame in range(FRAMES):
            write_bmp(DATA / f"{name}{frame:02d}.bmp", draw(frame))


if __name__ == "__main__":
    main()
