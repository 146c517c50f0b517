#!/usr/bin/env python3
"""Writes the set-up wizard's pictures (JPEG files in data/) from the descriptions below, with ImageMagick.

The pages show them as they are, at these sizes: the buttons Next, Back, Restart, Quit and Summary
(120 x 44), the title picture of the arm system's pages (760 x 84), the pictures that lead to the hand/wrist
and to the elbow screens (160 x 112) and the program's logo on the first page (200 x 120). A JPEG file has
no transparency, so every picture fills its whole rectangle and looks right on any page colour.

    tools/make_wizard_pictures.py        rewrite data/Wiz*.jpg
"""

import pathlib
import subprocess

ROOT = pathlib.Path(__file__).resolve().parent.parent
DATA = ROOT / "data"
BOLD = "Liberation-Sans-Bold"
QUALITY = ["-quality", "92", "-sampling-factor", "1x1"]

# Buttons: file, text, top and bottom colour of the face, edge colour.
BUTTONS = [
    ("WizNext.jpg", "Next  >", "#3f9f52", "#1d6b2d", "#0b3514"),
    ("WizBack.jpg", "<  Back", "#4f7fc4", "#27508f", "#112a52"),
    ("WizRestart.jpg", "Restart", "#e0953a", "#a85f12", "#5a3108"),
    ("WizQuit.jpg", "Quit", "#d0504a", "#8f211c", "#4d0d0a"),
    ("WizSummary.jpg", "Summary", "#8a62c0", "#553186", "#2b1547"),
]

# Emblems in a 100 x 100 box, y downwards: polylines drawn as thick white strokes.
HAND = [
    [(30, 92), (30, 60), (24, 44), (22, 30)],
    [(30, 60), (36, 40), (36, 14)],
    [(36, 60), (46, 36), (48, 8)],
    [(44, 62), (58, 38), (60, 12)],
    [(52, 66), (68, 46), (72, 24)],
    [(56, 72), (76, 62), (86, 48)],
    [(30, 92), (56, 92), (58, 72)],
]
ELBOW = [
    [(10, 18), (46, 70)],
    [(46, 70), (90, 40)],
    [(90, 40), (96, 30)],
    [(90, 40), (98, 42)],
]


def run(args):
    subprocess.run(["convert"] + [str(a) for a in args], check=True)


def button(name, text, top, bottom, edge):
    run(["-size", "120x44", f"gradient:{top}-{bottom}",
         "-fill", "none", "-stroke", edge, "-strokewidth", "3", "-draw", "rectangle 1,1 118,42",
         "-stroke", "#ffffff80", "-strokewidth", "1", "-draw", "line 4,4 115,4",
         "-stroke", "none", "-fill", "white", "-font", BOLD, "-pointsize", "19",
         "-gravity", "center", "-annotate", "+0+1", text] + QUALITY + [DATA / name])


def polylines(strokes, scale, dx, dy):
    draws = []
    for stroke in strokes:
        points = " ".join(f"{dx + x * scale:.0f},{dy + y * scale:.0f}" for x, y in stroke)
        draws += ["-draw", f"stroke-linecap round stroke-linejoin round polyline {points}"]
    return draws


def menu_picture(name, strokes, caption, top, bottom):
    run(["-size", "160x112", f"gradient:{top}-{bottom}",
         "-fill", "none", "-stroke", "#e8f4f4", "-strokewidth", "2", "-draw", "rectangle 1,1 158,110",
         "-stroke", "white", "-strokewidth", "6"]
        + polylines(strokes, 0.62, 48, 6)
        + ["-stroke", "none", "-fill", "white", "-font", BOLD, "-pointsize", "16",
           "-gravity", "south", "-annotate", "+0+6", caption] + QUALITY + [DATA / name])


def title():
    run(["-size", "760x84", "gradient:#1c5c64-#0d3238",
         "-fill", "none", "-stroke", "#8fd6c8", "-strokewidth", "3", "-draw", "circle 50,42 50,10",
         "-stroke", "white", "-strokewidth", "5"]
        + polylines(ELBOW, 0.5, 26, 18)
        + ["-stroke", "#ffd54a", "-strokewidth", "2", "-draw",
           "polyline 560,56 590,56 596,40 604,70 612,34 620,62 628,48 636,56 740,56",
           "-stroke", "none", "-fill", "white", "-font", BOLD, "-pointsize", "34",
           "-annotate", "+100+54", "K9 Set Up Wizard",
           "-fill", "#bfe6df", "-font", "Liberation-Sans", "-pointsize", "15",
           "-annotate", "+102+74", "Ostrel Arm 3: elbow and hand/wrist controllers"]
        + QUALITY + [DATA / "WizK9SetupTitle.jpg"])


def logo():
    # Our own mark: a ring around a stylised K made of a joint and two segments, and the name below.
    run(["-size", "200x120", "xc:#f4f7f7",
         "-fill", "#1c5c64", "-stroke", "none", "-draw", "circle 100,46 100,6",
         "-fill", "#f4f7f7", "-draw", "circle 100,46 100,12",
         "-fill", "none", "-stroke", "#1c5c64", "-strokewidth", "7",
         "-draw", "stroke-linecap round line 86,24 86,68", "-draw", "stroke-linecap round line 88,46 114,24",
         "-draw", "stroke-linecap round line 92,42 116,68",
         "-fill", "#e0953a", "-stroke", "none", "-draw", "circle 90,46 90,40",
         "-fill", "#1c5c64", "-font", BOLD, "-pointsize", "24", "-gravity", "south",
         "-annotate", "+0+6", "KELVANE"] + QUALITY + [DATA / "WizLogo.jpg"])


def main():
    for row in BUTTONS:
        button(*row)
    menu_picture("WizHandMenu.jpg", HAND, "Hand Menu", "#2f7f86", "#164a50")
    menu_picture("WizElbowMenu.jpg", ELBOW, "Elbow Menu", "#3e6aa8", "#1d3b68")
    title()
    logo()


if __name__ == "__main__":
    main()
