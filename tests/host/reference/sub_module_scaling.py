#!/usr/bin/env python3
"""The register words of a 43xx POWER channel with a SUB module, for the
cases of tests/host/cal_43xx_power_*_test.cpp, computed from the module's
two calibration points per range, every step rounded to single precision
where the board's arithmetic is single precision. Prints one line per case:
its name and the words in hexadecimal."""
import math
import struct
from fractions import Fraction


def f(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def line(d_min, d_max, a_min, a_max):
    """displayed = gain * adc + offset through the two points."""
    e = 1.0 / (a_min - a_max)
    return e * d_min - e * d_max, e * a_min * d_max - e * a_max * d_min


def gain_register(gain):
    """The FPGA scaling gain: mantissa (gain * 524287 after halving below
    30) in bits 0..23, halvings in bits 24..31."""
    x = f(gain)
    n = 0
    while not x < 30.0:
        n += 1
        x = f(x * 0.5)
    return int(math.trunc(f(x * 524287.0))) | n << 24


def ones_complement_offset(steps):
    magnitude = int(math.trunc(abs(steps)))
    return (~magnitude & 0x7FFFFF) | 0x800000 if steps < 0 else magnitude


def twos_complement_offset(offset, step_micro):
    steps = math.trunc(-offset * 1000000.0 / step_micro)
    steps = max(-8388608, min(8388607, steps))
    return steps & 0xFFFFFF


def one_range(a_min, a_max, d_min, d_max, channel_gain=1.0, channel_offset=0.0):
    """Templates 55 and 56: the module line inverted, with the channel's
    own gain and offset."""
    g, o = line(d_min, d_max, a_min, a_max)
    t = 1.0 / g
    gain = f(channel_gain * t)
    u = f(o * t * 1000.0)
    lsb = f((d_max - d_min) / 16777215.0 * 1000000.0)
    w = f(f(f(f(f(f(0.0 - f(channel_offset)) / f(channel_gain)) - 0.0) - 0.0) - u) / f(lsb / 1000.0))
    w = f(w / f(t))
    return gain_register(gain), ones_complement_offset(w)


def current_transducer(ranges, ampl_range):
    """The last range whose displayed maximum reaches the amplifier range."""
    best = None
    for a_min, a_max, d_min, d_max in ranges:
        if d_max >= f(ampl_range):
            best = (a_min, a_max, d_min, d_max)
    a_min, a_max, d_min, d_max = best
    g, o = line(d_min, d_max, a_min, a_max)
    appl_gain = (d_max - d_min) / f(2.0 * f(ampl_range)) * (1.0 / g)
    step = f((a_max - a_min) / 16777215.0 * 1000000.0)
    return gain_register(appl_gain), twos_complement_offset(o, step)


def xv_gain_word(gain, multiplier):
    """Bits 0..19 M, bits 24..31 D (two's complement): M * 2^-D * 2^-19 is
    the inverse gain times the multiplier, M below 2^20. Exact rationals."""
    inverse = Fraction(math.floor(524288.0 / gain + 0.5))
    d = math.ceil(math.log2(multiplier))
    while True:
        m = math.floor(Fraction(2) ** d * inverse / multiplier)
        if m < 1 << 20:
            return (d & 0xFF) << 24 | m
        d -= 1


def xv(ranges, auto_ranging):
    """Offset and gain words of the four ranges, then the limit words in
    the order 0x364, 0x360, 0x374, 0x370, 0x37C, 0x378."""
    lines = [line(d_min, d_max, a_min, a_max) for a_min, a_max, d_min, d_max in ranges]
    words = []
    for i, ((a_min, a_max, d_min, d_max), (g, o)) in enumerate(zip(ranges, lines)):
        step = f((d_max - d_min) / 16777215.0 * 1000000.0)
        words.append(twos_complement_offset(o, step))
        words.append(xv_gain_word(g, 10.0 ** i if auto_ranging else 1.0))
    for i in (1, 0, 2):
        a_min, a_max, _, _ = ranges[i]
        g, o = lines[i]
        c = o / g
        span = a_max - a_min
        for limit in (ranges[i + 1][2], ranges[i + 1][3]):
            code = int(math.floor(abs((limit - c) * 16777215.0 / span) + 0.5)) * (1 if limit - c >= 0 else -1)
            words.append(((code & 0xFFFFFFFF) & 0xFFFFFF00) << 8 & 0xFFFFFFFF)
    return words


CUR_2A = (-4.123, 4.567, -4.0, 4.0)
XV_MODULE = [(-1000.12, 1000.34, -1000.0, 1000.0), (-100.12, 100.34, -100.0, 100.0), (-10.12, 10.34, -10.0, 10.0),
             (-1.12, 1.34, -1.0, 1.0)]
UNIT_LINES = [(-1000.0, 1000.0, -1000.0, 1000.0), (-100.0, 100.0, -100.0, 100.0), (-10.0, 10.0, -10.0, 10.0),
              (-1.0, 1.0, -1.0, 1.0)]
CT_MODULE = [(-2.2, 2.2, -2.0, 2.0), (-0.65, 0.65, -0.5, 0.5)]
# 1.5 steps of the 40-count span above the centre: the offset is -1 step.
CT_FORTY = [(-2.2, 2.2, -2.0, 2.0), (-20.0, 20.0, -0.5 + 3.5762786865234375e-06, 0.5 + 3.5762786865234375e-06)]
CT_UNITY = [(-2.2, 2.2, -2.0, 2.0), (-0.5, 0.5, -0.5, 0.5)]
CT_OFFSET_BEYOND = [(-2.2, 2.2, -2.0, 2.0), (-0.5, 0.5, -0.5, 1e6)]

cases = [
    ("generic_cur_2a", one_range(*CUR_2A)),
    ("generic_600v", one_range(-1200.68, 1200.68, -1200.0, 1200.0)),
    ("ct_module_1v", current_transducer(CT_MODULE, 1.0)),
    ("ct_module_0.5v", current_transducer(CT_MODULE, 0.5)),
    ("ct_forty", current_transducer(CT_FORTY, 0.5)),
    ("ct_unity", current_transducer(CT_UNITY, 0.5)),
    ("ct_offset_beyond", current_transducer(CT_OFFSET_BEYOND, 0.5)),
    ("xv_module_fixed", xv(XV_MODULE, False)),
    ("xv_module_auto", xv(XV_MODULE, True)),
    ("xv_unit_fixed", xv(UNIT_LINES, False)),
    ("xv_unit_auto", xv(UNIT_LINES, True)),
]
for name, words in cases:
    print(name, " ".join("%08X" % w for w in words))
