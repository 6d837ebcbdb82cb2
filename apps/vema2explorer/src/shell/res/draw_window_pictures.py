#!/usr/bin/env python3
"""Draws the main window's own pictures beside the enclosure pictures: the
blank picture, the standard enclosure shown for a type the enclosure table
does not know, and the laptop of the local system. Uses the enclosure
drawer of the support library for the common look. Run from this folder;
the pictures are checked in beside it."""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "support", "res"))
from draw_enclosure_pictures import HEIGHT, LINES, WIDTH, draw, png  # noqa: E402

# A neutral grey: the standard picture belongs to no product line.
LINES["standard"] = ((88, 88, 92), (185, 185, 190), (48, 48, 52))


def blank():
    return [[(0, 0, 0, 0)] * WIDTH for _ in range(HEIGHT)]


def laptop():
    pixels = blank()

    def box(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(HEIGHT, y1)):
            for x in range(max(0, x0), min(WIDTH, x1)):
                pixels[y][x] = colour + (255,)

    # The lid with its screen, then the base, wider than the lid and
    # seen from the front, with a touch pad.
    box(20, 6, WIDTH - 20, 48, (50, 54, 60))
    box(24, 10, WIDTH - 24, 44, (90, 150, 210))
    box(10, 48, WIDTH - 10, 56, (120, 124, 130))
    box(12, 56, WIDTH - 12, 58, (80, 84, 90))
    box(40, 50, WIDTH - 40, 54, (160, 164, 170))
    return pixels


if __name__ == "__main__":
    for path, pixels in (
        ("enc_icons/enclosure_blank.png", blank()),
        ("enc_icons/enclosure_standard.png", draw("standard", "desktop", 6)),
        ("icons/laptop.png", laptop()),
    ):
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as out:
            out.write(png(pixels))
