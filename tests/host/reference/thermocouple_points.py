#!/usr/bin/env python3
"""Writes thermocouple_points.txt: the 128 interpolation points that a
43xx MULTI channel in a thermocouple mode must hold, computed here in
double precision from the listing's tables, for the host test of the
thermocouple modes.

Point k of a span lo..hi (degC) is the temperature at the thermoelectric
voltage x_k = E(lo) + k * (E(hi) - E(lo)) / 128, where E and its inverse
are the straight lines between the table's entries; it is stored as
trunc((T - (hi + lo) / 2) / (((hi - lo) / 2) / 0x7FFFFF00)). The memory
holds point (j + 64) mod 128 at entry j. A linear scaling of the
voltages (the adapter's) leaves the points unchanged.

Run from this folder: python3 thermocouple_points.py > thermocouple_points.txt
"""
import math
import os
import xml.etree.ElementTree as ET

import numpy as np

LISTING = os.path.join(os.path.dirname(__file__), "..", "..", "..", "api", "korva_api", "listings", "board",
                       "43XX_MULTI.xml")
CASES = [("TC_K", 0.0, 500.0), ("TC_K", -50.0, 150.0), ("TC_J", -200.0, 1200.0), ("TC_T", 0.0, 100.0)]


def table(name):
    board = ET.parse(LISTING).getroot().find("Listing/Board")
    element = board.find(f"General/Variable/LinearizationTables/{name}")
    entries = element.findall("Entry")
    return (np.array([float(e.get("PhyVal")) for e in entries]), np.array([float(e.get("Val")) for e in entries]))


# Values of the published ITS-90 tables (mV) that the listing's entries must
# give: its tables are product data, checked here once more.
PUBLISHED = [("TC_K", 100, 4.096), ("TC_K", 1000, 41.276), ("TC_K", -200, -5.891), ("TC_J", 100, 5.269),
             ("TC_J", 760, 42.919), ("TC_J", 1000, 57.953), ("TC_T", 100, 4.279), ("TC_T", 400, 20.872)]


def points(name, lo, hi):
    phy, val = table(name)
    assert np.all(np.diff(phy) > 0) and np.all(np.diff(val) > 0)
    e_lo, e_hi = np.interp([lo, hi], phy, val)
    x = e_lo + np.arange(128) * (e_hi - e_lo) / 128.0
    t = np.interp(x, val, phy)
    scale = ((hi - lo) / 2.0) / 2147483392.0
    v = [math.trunc((tk - (hi + lo) / 2.0) / scale) for tk in t]
    return [v[(j + 64) % 128] for j in range(128)]


def main():
    for name, t, mv in PUBLISHED:
        phy, val = table(name)
        assert abs(np.interp(t, phy, val) - mv) < 0.0006, (name, t)
    print("# table lo hi, then the 128 points in memory order (written by thermocouple_points.py)")
    for name, lo, hi in CASES:
        print(name, f"{lo:g}", f"{hi:g}", " ".join(str(p) for p in points(name, lo, hi)))


if __name__ == "__main__":
    main()
