#!/usr/bin/env python3
"""Writes excitation_codes.txt: the excitation DAC codes that the host tests
of the 5212 dACC and dSTG expect, computed here in exact fractions from the
listings' EEPROM defaults.

A code comes from the straight line through two points of the channel's
calibration table (points falling, each with its DAC code), also beyond
them, truncated toward zero and limited to 0..65535. The pair: the first
two points when the request is at or above the first point; the last two
when it is below every point; else the two around it, except that on the
5212 dACC a pair must not span the top of the low current range L: below
L the two points below the first one under the request, above L the two
above it. The dSTG's voltage DAC in the Resistance mode is the compliance
voltage (the range's largest magnitude + 2 V + 50 V/A times the current)
at 4369 codes per volt.

Run from this folder: python3 excitation_codes.py > excitation_codes.txt
"""
import math
import os
import xml.etree.ElementTree as ET
from fractions import Fraction

HERE = os.path.dirname(__file__)
LISTINGS = os.path.join(HERE, "..", "..", "..", "api", "korva_api", "listings", "board")


def eeprom(name):
    return ET.parse(os.path.join(LISTINGS, name)).getroot().find("BaseEEPromDefault/BaseEEPROM")


def ids(node):
    values = []
    while node.find(f"ID{len(values)}") is not None:
        values.append(Fraction(node.find(f"ID{len(values)}").text))
    return values


def pair(points, request, boundary):
    if request >= points[0]:
        return 0, 1
    for i in range(1, len(points)):
        if points[i] < request:
            if boundary is not None and points[i] < boundary < points[i - 1]:
                return (i, i + 1) if request <= boundary else (i - 2, i - 1)
            return i - 1, i
    return len(points) - 2, len(points) - 1


def code(points, codes, request, boundary=None):
    p, q = pair(points, request, boundary)
    line = codes[p] + (codes[q] - codes[p]) / (points[q] - points[p]) * (request - points[p])
    return min(max(math.trunc(line), 0), 65535)


def main():
    dacc = eeprom("5212_DACC.xml")
    current = ids(dacc.find("CalMethod/AI_ExcCur/Table"))
    codes0 = ids(dacc.find("BaseCal/AI0/ExcCur/Table"))
    print("# board channel table request_mA_or_V low_range_top code")
    for request, boundary in [("6", "4"), ("25", "4"), ("30", "4"), ("6", "5"), ("4.5", "5")]:
        print("dACC 0 current", request, boundary, code(current, codes0, Fraction(request), Fraction(boundary)))
    dstg = eeprom("5212_DSTG.xml")
    volts = ids(dstg.find("CalMethod/AI_ExcVoltage/Table"))
    current = ids(dstg.find("CalMethod/AI_ExcCur/Table"))
    for channel in (0, 1, 3):
        vcodes = ids(dstg.find(f"BaseCal/AI{channel}/ExcVoltage/Table"))
        ccodes = ids(dstg.find(f"BaseCal/AI{channel}/ExcCur/Table"))
        for request in ("0", "5"):
            print("dSTG", channel, "voltage", request, "-", code(volts, vcodes, Fraction(request)))
        print("dSTG", channel, "current", "1", "-", code(current, ccodes, Fraction(1)))
    compliance = (Fraction(10) + 2 + 50 * Fraction(1, 1000)) * 4369
    print("dSTG - compliance 1mA_at_10V -", min(math.trunc(compliance), 65535))


if __name__ == "__main__":
    main()
