#!/usr/bin/env python3
"""Writes ao_67xx_output_words.txt: the words a 67xx AO channel's output
path must hold, computed here with exact rationals, for the host test of
the output path.

Coefficient rows: "coeff <index> <text> <word>". The coefficient is the
single-precision value of the text; the word carries the exponent e in
bits 24..31 (4 for c0..c7, 7 for c8) and in bits 0..23 the two's
complement of ceil(c * 2^(23 - e)), saturated to -2^23 .. 2^23 - 1.

Averaging rows: "window <type> <window type> <window in s> <word> <gain>".
The window is the single-precision value of the seconds; n is trunc(window
* 5e6), so 0.0001 s gives 499. "Fixed": L1 = 1, L2 = n up to 15625, else L1 = n //
15625, L2 = 15625; "Moving": L1 = n, L2 = 1 up to 1000, else L1 = 1000, L2
= n // 1000. Word: bits 30, 31 set for AVG, L1 in 16..25, L2 in 0..13.
Gain, in single precision with every step rounded: k1 * k2 for AVG with
k = 2^ceil(log2 L) / L, sqrt(k1) * sqrt(k2) for RMS, printed with 9
significant digits (which name the single-precision value exactly).

Run from this folder: python3 ao_67xx_output_words.py > ao_67xx_output_words.txt
"""
import math
import struct
from fractions import Fraction

COEFFICIENTS = [(0, "1.0"), (1, "-0.1"), (2, "0.1"), (3, "2"), (4, "-1"), (5, "15.99999"), (6, "16"),
                (7, "-16"), (8, "1"), (8, "-0.1"), (8, "127.5"), (8, "128"), (8, "-128")]
WINDOWS = [("AVG", "Fixed", "0.001"), ("RMS", "Fixed", "0.001"), ("AVG", "Fixed", "1"),
           ("AVG", "Moving", "0.000125"), ("AVG", "Moving", "0.1"), ("AVG", "Moving", "1"), ("AVG", "Moving", "0.0001"),
           ("RMS", "Moving", "0.0001"), ("RMS", "Fixed", "0.003")]


def single(value):
    """The single-precision number nearest to value."""
    return struct.unpack("<f", struct.pack("<f", float(value)))[0]


def coefficient_word(index, text):
    exponent = 7 if index == 8 else 4
    value = Fraction(single(text))
    mantissa = math.ceil(value * 2 ** (23 - exponent))
    mantissa = max(-(2 ** 23), min(2 ** 23 - 1, mantissa))
    return (exponent << 24) | (mantissa & 0xFFFFFF)


def excess(count):
    return Fraction(2 ** math.ceil(math.log2(count)), count) if count > 1 else Fraction(1)


def window_row(kind, window_type, text):
    seconds = Fraction(single(text))
    n = math.floor(seconds * 5000000)
    if window_type == "Fixed":
        l1, l2 = (1, n) if n <= 15625 else (n // 15625, 15625)
    else:
        l1, l2 = (n, 1) if n <= 1000 else (1000, n // 1000)
    word = (0xC0000000 if kind == "AVG" else 0) | ((l1 & 0x3FF) << 16) | (l2 & 0x3FFF)
    # The correction is formed in single precision, each step rounded.
    k1, k2 = single(excess(l1)), single(excess(l2))
    gain = single(k1 * k2) if kind == "AVG" else single(single(math.sqrt(k1)) * single(math.sqrt(k2)))
    return word, gain


for index, text in COEFFICIENTS:
    print(f"coeff {index} {text} 0x{coefficient_word(index, text):08X}")
for kind, window_type, text in WINDOWS:
    word, gain = window_row(kind, window_type, text)
    print(f"window {kind} {window_type} {text} 0x{word:08X} {gain:.9g}")
