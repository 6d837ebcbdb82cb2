#!/usr/bin/env python3
"""Writes block_statistics.txt: the block statistics and phases that the
calibration server's evaluators must answer, computed here with numpy's
own functions, independently of the evaluators' running sums.

For each block of values: MIN and MAX (np.min, np.max), AVG and AVG2
(np.mean), RMS (sqrt of the mean of the squares) and ACRMS (np.std with
ddof 0, the population form). For a pair of blocks (reference, channel) of
the same length: c = mean((ref - mean(ref)) * x) / (std(ref) * std(x)), cut
to an integer toward zero when not strictly inside -1..1; the phase is
arccos(c) / 3.14159265 * 180, negative when the sum of the reference's
central differences (0 at both ends) times x is below 0.

Lines: "values NAME v...", "stats NAME MIN MAX AVG AVG2 RMS ACRMS",
"phase REFERENCE NAME PHASE"; numbers with 17 significant digits.

Run from this folder: /usr/bin/python3 block_statistics.py > block_statistics.txt
"""
import numpy as np

N = 64
k = np.arange(N)
rng = np.random.default_rng(172)

BLOCKS = {
    "ramp": np.array([1.0, 2.0, 3.0, 4.0]),
    "constant": np.array([5.0, 5.0, 5.0]),
    "single": np.array([-7.25]),
    "mixed": np.array([-3.5, 12.0, 0.0, -0.125, 7.75, -9.0]),
    # A large offset with a small ripple: a naive sum of squares loses the
    # ripple, the running form keeps it.
    "offset_ripple": 1.0e6 + 1.0e-3 * np.sin(2 * np.pi * k / N),
    "noisy": 2.5 + rng.normal(0.0, 0.75, 200),
    "reference": np.sin(2 * np.pi * k / N),
    "quarter_later": np.sin(2 * np.pi * (k / N - 0.25)),
    "quarter_earlier": np.sin(2 * np.pi * (k / N + 0.25)),
    "inverted": -np.sin(2 * np.pi * k / N),
    "scaled_45": 1.5 + 0.5 * np.sin(2 * np.pi * (k / N - 0.125)),
}
PHASES = [
    ("reference", "quarter_later"),
    ("reference", "quarter_earlier"),
    ("reference", "inverted"),
    ("reference", "scaled_45"),
]


def number(x):
    return repr(float(x))


def phase(ref, x):
    ac = ref - np.mean(ref)
    c = np.mean(ac * x) / (np.std(ref) * np.std(x))
    if not (-1.0 < c < 1.0):
        c = float(np.trunc(c))
    degrees = np.arccos(c) / 3.14159265 * 180.0
    derivative = np.zeros_like(ref)
    derivative[1:-1] = ref[2:] - ref[:-2]
    return -degrees if np.sum(derivative * x) < 0 else degrees


print("# written by block_statistics.py")
for name, block in BLOCKS.items():
    print("values", name, " ".join(number(v) for v in block))
for name, block in BLOCKS.items():
    stats = [np.min(block), np.max(block), np.mean(block), np.mean(block), np.sqrt(np.mean(block**2)), np.std(block, ddof=0)]
    print("stats", name, " ".join(number(v) for v in stats))
for ref, name in PHASES:
    print("phase", ref, name, number(phase(BLOCKS[ref], BLOCKS[name])))
