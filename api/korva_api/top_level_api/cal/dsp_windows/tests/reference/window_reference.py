#!/usr/bin/env python3
"""Writes the reference table the window and FIR design tests read.

The windows of numpy (hanning, hamming, blackman, bartlett, kaiser with its
own Chebyshev I0) stand beside the library's own window code; the three
windows numpy lacks (Blackman-Harris, flat top, cosine) are evaluated here
from their cosine-sum and sine formulas as whole numpy arrays. The designs
are the windowed ideal responses written with numpy.sinc, normalised by the
response at DC, at half the sampling rate or at the band centre summed over
every tap.

Run: /usr/bin/python3 window_reference.py > window_reference.txt  (needs python3-numpy)

Lines:
  window TYPE N BETA W0 W1 ...              the N coefficients
  design KIND TYPE BETA N FS F1 F2 H0 H1 ...  the N taps (F2 0 for the
      low-pass and high-pass)
TYPE: 0 rectangular (designs only), 1 Hann, 2 Hamming, 3 Blackman, 4 Blackman-Harris, 5 flat top,
6 Bartlett, 7 Kaiser, 8 cosine. KIND: 0 low-pass, 1 high-pass, 2 band-pass,
3 band-stop. An even N designs with the window of N - 1 points and a last
tap 0.
"""
import numpy as np

SIZES = [1, 2, 5, 31, 32, 64]
BETAS = [0.0, 5.0, 8.6]


def cosine_sum(n, coefficients):
    if n == 1:
        return np.ones(1)
    x = 2.0 * np.pi * np.arange(n) / (n - 1)
    return sum(((-1) ** k) * a * np.cos(k * x) for k, a in enumerate(coefficients))


def window(kind, n, beta):
    if kind == 0:
        return np.ones(n)
    if kind == 1:
        return np.hanning(n)
    if kind == 2:
        return np.hamming(n)
    if kind == 3:
        return np.blackman(n)
    if kind == 4:
        return cosine_sum(n, [0.35875, 0.48829, 0.14128, 0.01168])
    if kind == 5:
        return cosine_sum(n, [0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368])
    if kind == 6:
        return np.bartlett(n)
    if kind == 7:
        return np.kaiser(n, beta)
    if kind == 8:
        return np.sin((np.arange(n) + 0.5) * np.pi / n)
    raise ValueError(kind)


def ideal_lowpass(n, w):
    """sin(n w) / (n pi), w / pi at n = 0."""
    return (w / np.pi) * np.sinc(n * w / np.pi)


def design(kind, wtype, beta, taps, fs, f1, f2):
    odd = taps if taps % 2 == 1 else taps - 1
    m = (odd - 1) // 2
    n = np.arange(-m, m + 1)
    w = window(wtype, odd, beta)
    w1 = 2.0 * np.pi * f1 / fs
    w2 = 2.0 * np.pi * f2 / fs
    delta = (n == 0).astype(float)
    if kind == 0:
        h = w * ideal_lowpass(n, w1)
        g = h.sum()
    elif kind == 1:
        h = w * (-ideal_lowpass(n, w1)) + w * delta
        g = np.sum(h * np.cos(np.pi * n))
    elif kind == 2:
        h = w * (ideal_lowpass(n, w2) - ideal_lowpass(n, w1))
        g = np.sum(h * np.cos(n * (w1 + w2) / 2.0))
    else:
        h = w * (ideal_lowpass(n, w1) - ideal_lowpass(n, w2)) + delta
        g = h.sum()
    return np.concatenate([h / g, np.zeros(taps - odd)])


def numbers(values):
    return " ".join(repr(float(v)) for v in values)


DESIGNS = [
    # kind, window, beta, taps, fs, f1, f2
    (0, 1, 0.0, 31, 1000.0, 100.0, 0.0),
    (0, 2, 0.0, 31, 1000.0, 250.0, 0.0),
    (0, 7, 8.6, 31, 48000.0, 3000.0, 0.0),
    (0, 0, 0.0, 31, 1000.0, 100.0, 0.0),
    (1, 3, 0.0, 31, 1000.0, 200.0, 0.0),
    (1, 4, 0.0, 31, 1000.0, 50.0, 0.0),
    (2, 1, 0.0, 31, 1000.0, 100.0, 200.0),
    (2, 6, 0.0, 31, 1000.0, 50.0, 300.0),
    (3, 7, 5.0, 31, 1000.0, 150.0, 300.0),
    (3, 8, 0.0, 31, 1000.0, 100.0, 200.0),
    # even tap counts: the band designs take the symmetric window too
    (2, 1, 0.0, 32, 1000.0, 100.0, 200.0),
    (3, 2, 0.0, 32, 1000.0, 100.0, 200.0),
]


def main():
    print("# Written by window_reference.py; do not edit.")
    for wtype in range(1, 9):
        for n in SIZES:
            for beta in (BETAS if wtype == 7 else [0.0]):
                print("window", wtype, n, repr(beta), numbers(window(wtype, n, beta)))
    for kind, wtype, beta, taps, fs, f1, f2 in DESIGNS:
        h = design(kind, wtype, beta, taps, fs, f1, f2)
        print("design", kind, wtype, repr(beta), taps, repr(fs), repr(f1), repr(f2), numbers(h))


if __name__ == "__main__":
    main()
