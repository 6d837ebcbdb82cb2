#!/usr/bin/env python3
"""The anti-aliasing cascade of the 52xx LV ACC, designed independently.

Every stage is the 255-tap window design numpy.kaiser(255, 8.96) times the
ideal low-pass impulse response, scaled to unit gain at 0 Hz, at the rate its
input runs at: 2 MHz divided by (decimation + 1) of each stage before it. The
magnitude response at the row's pass frequency is evaluated directly from the
taps. The first 128 taps (the centre tap last) are quantised as the FPGA
takes them: a positive tap times 16777215 rounded down, any other times
16777216 rounded up.

Writes fir_cascade_reference.txt: one line per active stage,
  rate stage input_rate cut_off pass_db word0 .. word127
"""
import math
import pathlib

import numpy as np

CLOCK = 2000000.0
TAPS = 255
ROWS = [
    (2000000, [(970000, 0)], 800000),
    (1000000, [(470000, 1)], 400000),
    (500000, [(220000, 3)], 200000),
    (250000, [(150000, 3), (118000, 1)], 100000),
    (200000, [(150000, 4), (94000, 1)], 80000),
    (100000, [(70000, 9), (47000, 1)], 40000),
    (50000, [(70000, 9), (22000, 3)], 20000),
    (20000, [(70000, 4), (15000, 4), (8900, 3)], 8000),
    (10000, [(70000, 4), (10000, 9), (4400, 3)], 4000),
    (5000, [(70000, 9), (5000, 9), (2200, 3)], 2000),
    (2000, [(20000, 19), (2000, 9), (850, 4)], 800),
    (1000, [(12000, 24), (1400, 15), (430, 4)], 400),
    (500, [(10000, 24), (1050, 19), (200, 7)], 200),
    (200, [(3000, 39), (450, 24), (75, 9)], 80),
    (100, [(3000, 39), (420, 24), (28, 19)], 40),
]


def lowpass(fs, fc):
    n = np.arange(TAPS) - (TAPS - 1) / 2
    ideal = 2 * fc / fs * np.sinc(2 * fc / fs * n)
    h = ideal * np.kaiser(TAPS, 8.96)
    return h / h.sum()


def magnitude_db(h, f, fs):
    k = np.arange(len(h))
    return 20 * math.log10(abs(np.sum(h * np.exp(-2j * np.pi * f / fs * k))))


def quantise(taps):
    return [math.floor(t * 16777215) if t > 0 else math.ceil(t * 16777216) for t in taps]


lines = []
for rate, stages, passband in ROWS:
    fs = CLOCK
    for i, (fc, decimation) in enumerate(stages):
        h = lowpass(fs, fc)
        words = quantise(h[: (TAPS + 1) // 2])
        lines.append(" ".join([str(rate), str(i), repr(fs), str(fc), "%.6f" % magnitude_db(h, passband, fs)] +
                              [str(w) for w in words]))
        fs /= decimation + 1
pathlib.Path(__file__).with_suffix(".txt").write_text("\n".join(lines) + "\n")
