#!/usr/bin/env python3
"""Draws the explorer's enclosure pictures: a front view of each model with
its user slots, in the colour of its line. Run from this folder after editing
the models below; the pictures are checked in beside it."""
import struct
import zlib

WIDTH, HEIGHT = 96, 64

# Colours of the lines: frame, front panel, slot.
LINES = {
    "vema2": ((70, 78, 90), (160, 168, 178), (40, 44, 52)),
    "vema3": ((30, 60, 110), (120, 150, 200), (20, 30, 60)),
    "korvanet": ((20, 100, 80), (110, 190, 160), (10, 50, 40)),
    "acq": ((120, 70, 20), (220, 170, 100), (60, 35, 10)),
    "rugged": ((60, 70, 30), (140, 150, 90), (30, 35, 15)),
    "other": ((90, 30, 40), (190, 120, 130), (45, 15, 20)),
}

# Model -> (line, form, user slots). Forms: desktop (low, wide), modular
# (tall with a side handle), portable (handle on top), rack (rack ears),
# node (small box with network ports), recorder (node with a display).
MODELS = {
    "vema2_d4": ("vema2", "desktop", 4),
    "vema2_d8": ("vema2", "desktop", 8),
    "vema2_m6": ("vema2", "modular", 6),
    "vema2_p4": ("vema2", "portable", 4),
    "vema2_r12": ("vema2", "rack", 12),
    "vema2_r18": ("vema2", "rack", 18),
    "vema3_d5": ("vema3", "desktop", 5),
    "vema3_d9": ("vema3", "desktop", 9),
    "vema3_m5": ("vema3", "modular", 5),
    "vema3_m9": ("vema3", "modular", 9),
    "vema3_p5": ("vema3", "portable", 5),
    "vema3_p9": ("vema3", "portable", 9),
    "vema3_r9": ("vema3", "rack", 9),
    "vema3_r13": ("vema3", "rack", 13),
    "vema3_r18": ("vema3", "rack", 18),
    "korvanet": ("korvanet", "node", 4),
    "korvanet_n8": ("korvanet", "node", 8),
    "korvanet_rec": ("korvanet", "recorder", 4),
    "korva_paq4": ("acq", "portable", 4),
    "korva_paq8": ("acq", "portable", 8),
    "korva_maq": ("acq", "modular", 12),
    "korva_maq18": ("acq", "modular", 18),
    "korva_rg4": ("rugged", "desktop", 4),
    "korva_rg8": ("rugged", "desktop", 8),
    "korva_rg_rack": ("rugged", "rack", 16),
    "korva_rgx2": ("rugged", "node", 2),
    "korva_rgx4": ("rugged", "node", 4),
    "tessaril_tx18": ("other", "rack", 18),
}


def draw(line, form, slots):
    frame, panel, slot = LINES[line]
    pixels = [[(0, 0, 0, 0)] * WIDTH for _ in range(HEIGHT)]

    def box(x0, y0, x1, y1, colour):
        for y in range(max(0, y0), min(HEIGHT, y1)):
            for x in range(max(0, x0), min(WIDTH, x1)):
                pixels[y][x] = colour + (255,)

    top = {"desktop": 22, "portable": 16, "modular": 8, "rack": 12, "node": 28, "recorder": 24}[form]
    left, right, bottom = 10, WIDTH - 10, HEIGHT - 6
    if form == "rack":
        box(2, top, WIDTH - 2, top + 10, frame)
        box(2, bottom - 10, WIDTH - 2, bottom, frame)
    if form == "portable":
        box(30, 6, WIDTH - 30, 9, frame)
        box(30, 6, 33, top, frame)
        box(WIDTH - 33, 6, WIDTH - 30, top, frame)
    if form == "modular":
        box(right, 20, right + 4, bottom - 12, frame)
    box(left, top, right, bottom, frame)
    box(left + 2, top + 2, right - 2, bottom - 2, panel)
    if form == "recorder":
        box(left + 4, top + 4, left + 24, bottom - 4, (30, 40, 50))
        left += 22
    if form in ("node", "recorder"):
        for port in range(3):
            x = right - 8 - port * 7
            box(x, top + 4, x + 5, top + 8, (240, 200, 40))
    width = right - left - 8
    pitch = max(2, width // slots)
    for n in range(slots):
        x = left + 4 + n * pitch
        box(x, top + 10 if form in ("node", "recorder") else top + 4, x + max(1, pitch - 1), bottom - 4, slot)
    return pixels


def png(pixels):
    raw = b"".join(b"\0" + bytes(c for p in row for c in p) for row in pixels)

    def chunk(tag, data):
        return struct.pack(">I", len(data)) + tag + data + struct.pack(">I", zlib.crc32(tag + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 6, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b"")


if __name__ == "__main__":
    for model, (line, form, slots) in MODELS.items():
        with open(f"enclosure_{model}.png", "wb") as out:
            out.write(png(draw(line, form, slots)))
