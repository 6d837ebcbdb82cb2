#!/usr/bin/env python3
"""Independent search for CY22150 settings: writes cy22150_table.txt.

For each (wanted rate, over-clock factor) it walks every candidate of the
synthesiser in the order the driver's search defines (FPGA divider 2048
down to 2, post divider from its highest down, Q upwards, P rounded up
before P rounded down) in IEEE double arithmetic, keeps the candidate with
the smallest output not below the needed clock, and then checks the winner
in exact rational arithmetic: its output P / Q / PDiv x 12.8 MHz is not
below the needed clock and its VCO lies within 100..400 MHz. The register
bytes are derived from the winner's P, Q and PDiv. Rows:

  rate overclock n PDiv Q P PllClk_Hz actual_rate 40H 41H 42H
or, when no candidate exists:
  rate overclock none
"""
import math
from fractions import Fraction

F_REF = 12800000.0
FLT_MAX = 3.4028234663852886e38

CASES = [(10000.0, 256), (1000.0, 256), (44100.0, 256), (51200.0, 256), (100000.0, 128), (1234.5, 64),
         (48000.0, 256), (1.0, 256), (20000.0, 0)]


def search(w, k):
    c = k * w
    best = FLT_MAX
    found = None
    for n in range(2048, 1, -1):
        h = n * c
        if h < 10000000.0:
            continue
        hi = min(math.floor(F_REF / h * 1023 * 0.5) + 1, math.trunc(400000000.0 / h), 127)
        lo = math.floor(F_REF / h * 8 / 129)
        if lo < 1:
            lo = 4
        for d in range(hi, lo - 1, -1):
            ratio = h * d / F_REF
            q_lo = max(2, math.floor(8 / ratio))
            q_hi = min(129, math.floor(1023 / ratio) + 1)
            for q in range(q_lo, q_hi + 1):
                for p in (math.ceil(q * ratio), math.floor(q * ratio)):
                    p = min(max(p, 8), 1023)
                    f = F_REF * p / q / d
                    if f < h or f < 10000000.0:
                        continue
                    vco = F_REF / q * p
                    if 100000000.0 <= vco <= 400000000.0 and f - h < best:
                        best = f - h
                        found = (n, d, q, p)
    return found


def registers(p, q):
    po = p & 1
    pb = (p - po) // 2 - 4
    pump = 0xC0 if p < 45 else 0xC4 if p < 480 else 0xC8 if p < 640 else 0xCC if p < 800 else 0xD0
    return pump | ((pb >> 8) & 3), pb & 0xFF, (po << 7) | (q - 2)


def main():
    rows = []
    for w, k in CASES:
        found = search(w, k)
        if found is None:
            rows.append(f"{w!r} {k} none")
            continue
        n, d, q, p = found
        exact = Fraction(12800000) * p / q / d
        assert exact >= Fraction(w) * k * n, (w, k)
        assert 100000000 <= Fraction(12800000) * p / q <= 400000000, (w, k)
        clk = F_REF * p / q / d
        actual = clk / (k * n)
        r40, r41, r42 = registers(p, q)
        rows.append(f"{w!r} {k} {n} {d} {q} {p} {clk!r} {actual!r} 0x{r40:02X} 0x{r41:02X} 0x{r42:02X}")
    with open(__file__.replace("cy22150_reference.py", "cy22150_table.txt"), "w") as out:
        out.write("\n".join(rows) + "\n")


if __name__ == "__main__":
    main()
