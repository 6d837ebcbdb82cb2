#!/usr/bin/env python3
"""Prints the patterns of the board RAM test, computed with zlib's CRC-32
over each address's four bytes, most significant first; the table in
hardware_checks_test.cpp is this script's output."""
import struct
import zlib

ADDRESSES = [0] + [4 << i for i in range(10)] + [0x1000 << i for i in range(17)]

if __name__ == "__main__":
    print(",\n".join("    {0x%08X, 0x%08X}" % (a, zlib.crc32(struct.pack(">I", a))) for a in ADDRESSES))
