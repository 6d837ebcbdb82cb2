#!/usr/bin/env python3
"""The gain and offset of a 67xx AO output channel with neutral calibration,
every step rounded to single precision as the library computes them, for the
cases of boards/67XX_AO/tests/cal_access_67xx_ao_test.cpp. Prints
"low high gain offset" per case."""
import struct


def f(x):
    return struct.unpack("f", struct.pack("f", x))[0]


def determine(low, high, hw_range=10.0, channel_gain=1.0):
    c = f(hw_range)
    h = f(f(high - low) * 0.5)
    k = f(c / h)
    p = f(f(f(f(high + low) * 1000.0) * -0.5) * -1.0 * k)
    g = 1.0  # connector, base and self gains
    lsb = f(f(f(f(c + c) / 16777215.0) * 1000000.0) / 1000.0)
    x = f(f(0.0 + 0.0) / lsb)
    y = f(f(g) / k)
    offset = f(f(p / lsb) - f(x / y))
    return channel_gain / k * g, offset


for low, high, gain in ((-10.0, 10.0, 1.0), (0.0, 10.0, 1.0), (-10.0, 10.0, 2.0)):
    g, o = determine(low, high, channel_gain=gain)
    print(low, high, g, o)
