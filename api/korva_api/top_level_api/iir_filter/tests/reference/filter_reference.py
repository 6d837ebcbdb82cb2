#!/usr/bin/env python3
"""Writes the reference table the IIR and FIR filter tests read.

The designs here are made another way than the library makes them: the
analog prototypes come from their polynomials (Bessel from the reverse
Bessel polynomial scaled to -3 dB at 1 rad/s, Butterworth from its product
formula for the coefficients), the bilinear transform is a substitution of
polynomials in z^-1 (factor by factor of the prototype's denominator), and the responses are numpy.polyval on the unit
circle. The FIR taps are windowed sincs with numpy.kaiser(n, 8.96).

Run: python3 filter_reference.py > iir_reference.txt  (needs python3-numpy)

Lines:
  stage TYPE CHAR ORDER F RATE HALVINGS A1 A2   one stage of the reference
      design (first-order stage first, then by A2 ascending); the design
      runs at RATE / 2^HALVINGS
  corner TYPE CHAR ORDER F RATE HALVINGS DB     the response at the corner
      relative to DC (low-pass) or Nyquist (high-pass), in dB
  delay TYPE ORDER K     K = 10^4 * sum Re(-1/p) / 2 pi of the prototype,
      truncated
  firtaps N FC/RATE T0 T1 ...      the first ceil(N/2) taps
  firquant N FC/RATE Q0 Q1 ...     those taps quantised into 128 slots
TYPE: 0 Bessel, 1 Butterworth; CHAR: 0 low-pass, 1 high-pass.
"""
import math

import numpy as np

P = np.polynomial.polynomial  # coefficient arrays in ascending powers


def reverse_bessel(n):
    return np.array([math.factorial(2 * n - k) / (2 ** (n - k) * math.factorial(k) * math.factorial(n - k))
                     for k in range(n + 1)], dtype=float)


def magnitude_squared(coeffs, w):
    return abs(coeffs[0] / P.polyval(1j * w, coeffs)) ** 2


def bessel_prototype(n):
    """Ascending coefficients of the Bessel denominator, -3 dB at 1 rad/s."""
    c = reverse_bessel(n)
    lo, hi = 1e-3, 100.0
    for _ in range(200):
        mid = math.sqrt(lo * hi)
        if magnitude_squared(c, mid) > 0.5:
            lo = mid
        else:
            hi = mid
    w3 = math.sqrt(lo * hi)
    return np.array([ck * w3 ** k for k, ck in enumerate(c)])


def butterworth_prototype(n):
    gamma = math.pi / (2 * n)
    a = [1.0]
    for k in range(1, n + 1):
        a.append(a[-1] * math.cos((k - 1) * gamma) / math.sin(k * gamma))
    return np.array(a)


def prototype(kind, n):
    return bessel_prototype(n) if kind == 0 else butterworth_prototype(n)


def analog_factors(proto):
    """The prototype as real factors of degree 1 and 2 (ascending powers)."""
    roots = np.roots(proto[::-1])
    factors = [np.array([-r.real, 1.0]) for r in roots if abs(r.imag) < 1e-9]
    for r in roots:
        if r.imag > 1e-9:
            factors.append(np.array([abs(r) ** 2, -2.0 * r.real, 1.0]))
    return factors


def bilinear(factor, char, wa):
    """One analog factor substituted: numerator and denominator in ascending
    powers of u = z^-1, the denominator's constant term 1."""
    n = len(factor) - 1
    minus = np.array([1.0, -1.0])
    plus = np.array([1.0, 1.0])
    den = np.zeros(n + 1)
    for k, ck in enumerate(factor):
        if char == 0:  # s / wa with s = 2 (1 - u) / (1 + u)
            term = ck * (2.0 / wa) ** k * P.polymul(P.polypow(minus, k), P.polypow(plus, n - k))
        else:  # wa / s
            term = ck * wa ** k * 2.0 ** (n - k) * P.polymul(P.polypow(minus, n - k), P.polypow(plus, k))
        den = P.polyadd(den, term)
    num = P.polypow(plus if char == 0 else minus, n)
    return num / den[0], den / den[0]


def response(sections, w):
    u = np.exp(-1j * w)
    h = 1.0 + 0j
    for num, den in sections:
        # numpy.polyval takes the highest power first.
        h *= np.polyval(num[::-1], u) / np.polyval(den[::-1], u)
    return h


def stages_of(sections):
    first = [(den[1], 0.0) for _, den in sections if len(den) == 2]
    second = sorted(((den[1], den[2]) for _, den in sections if len(den) == 3), key=lambda s: s[1])
    return first + second


def halvings_for(f, rate):
    n = 0
    while rate / 2 ** n / f > 500.0:
        n += 1
    return n


def design_lines(kind, char, order, f, rate):
    n = halvings_for(f, rate)
    design_rate = rate / 2 ** n
    wa = 2.0 * math.tan(math.pi * f / design_rate)
    sections = [bilinear(factor, char, wa) for factor in analog_factors(prototype(kind, order))]
    head = f"{kind} {char} {order} {f:.17g} {rate:.17g} {n}"
    lines = [f"stage {head} {a1:.17g} {a2:.17g}" for a1, a2 in stages_of(sections)]
    ref = abs(response(sections, 0.0 if char == 0 else math.pi))
    corner = abs(response(sections, 2.0 * math.pi * f / design_rate))
    lines.append(f"corner {head} {20.0 * math.log10(corner / ref):.17g}")
    return lines


def delay_k(kind, order):
    poles = np.roots(prototype(kind, order)[::-1])
    return int(math.floor(1e4 * sum((-1.0 / p).real for p in poles) / (2.0 * math.pi)))


def fir_taps(n, fc):
    k = np.arange(n) - (n - 1) / 2.0
    h = 2.0 * fc * np.sinc(2.0 * fc * k) * np.kaiser(n, 8.96)
    return h[: (n + 1) // 2]


def quantise(taps, slots=128):
    out = [0] * slots
    for i, t in enumerate(taps[::-1]):
        out[slots - 1 - i] = int(math.floor(t * 16777215.0)) if t > 0 else int(math.ceil(t * 16777216.0))
    return out


def main():
    print("# Written by filter_reference.py; do not edit.")
    cases = [(250.0, 1000.0), (10.0, 1000.0), (100.0, 1000.0), (10.0, 100000.0), (1.0, 100000.0)]
    for kind in (0, 1):
        for char in (0, 1):
            for order in range(1, 11):
                for f, rate in cases:
                    for line in design_lines(kind, char, order, f, rate):
                        print(line)
    for kind, orders in ((0, range(1, 11)), (1, range(1, 17))):
        for order in orders:
            print(f"delay {kind} {order} {delay_k(kind, order)}")
    for n, fc in ((255, 0.1), (64, 0.25), (31, 0.05)):
        taps = fir_taps(n, fc)
        print(f"firtaps {n} {fc:.17g} " + " ".join(f"{t:.17g}" for t in taps))
        print(f"firquant {n} {fc:.17g} " + " ".join(str(q) for q in quantise(taps)))


if __name__ == "__main__":
    main()
