#!/usr/bin/env python3
"""Writes the reference EEPROM images the EEPROM tests read, built from the
image layout alone with struct, zipfile and zlib:

  v2_16k.bin       a version 2 image for a 16384-byte storage: file 0 the
                   whole document, file 1 its self-calibration part
  v2_16k_eocd.bin  the same with file 0's end-of-central-directory spoilt
  v1_two_entries.bin  a version 1 image whose zip holds two entries
  v2_4130lv.bin    a version 2 image of the 4130 LV's default base EEPROM
                   document of the board listing (file 0 with an extra
                   SelfCal/Old, file 1 its self-calibration parts with an
                   extra SelfCal/New Offset="7"), and v2_4130lv_eocd.bin
                   with file 0's end-of-central-directory spoilt
  images.txt       per image: file sizes and the CRC-32 of every entry text

Run it from this folder: python3 make_images.py"""
import copy
import io
import struct
import xml.etree.ElementTree as ElementTree
import zipfile
import zlib

STORAGE = 16384
TAG = b"VELMARIS-PXI"

BASE = (b'<?xml version="1.0"?><BaseEEProm><BoardInfo><SerialNumber>0A1B2C3D</SerialNumber>'
        b'<SelfCal><FeatureSet>0x1</FeatureSet><Stale>old</Stale></SelfCal></BoardInfo>'
        b'<BaseCal><AI0 Gain="1.0"/></BaseCal><SelfCal><Old/></SelfCal></BaseEEProm>')
SELFCAL = (b'<?xml version="1.0"?><BaseEEProm><BoardInfo><SelfCal><FeatureSet>0x3</FeatureSet>'
           b'</SelfCal></BoardInfo><SelfCal><New Offset="7"/></SelfCal></BaseEEProm>')


def zipped(entries):
    out = io.BytesIO()
    with zipfile.ZipFile(out, "w", zipfile.ZIP_DEFLATED, compresslevel=9) as archive:
        for name, text in entries:
            info = zipfile.ZipInfo(name, date_time=(1980, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, text, compresslevel=9)
    return out.getvalue()


def primary(version, size0, serial, extended_at=0):
    header = TAG + struct.pack(">I", size0) + serial.ljust(8, b"\0")[:8]
    if version == 2:
        header += b"EXT" + bytes([2]) + struct.pack(">I", extended_at)
    return header


def extended(offset1, size1):
    return b"EXT" + bytes([2]) + struct.pack(">III", 24, offset1, size1) + b"EXT" + bytes([2]) + struct.pack(">I", 0)


def v2_image(file0, file1, serial):
    image = bytearray(STORAGE)
    ext_at = STORAGE - 56
    image[0:32] = primary(2, len(file0), serial, ext_at)
    image[32:32 + len(file0)] = file0
    offset1 = 32 + len(file0) + 32
    image[offset1:offset1 + len(file1)] = file1
    image[ext_at:ext_at + 24] = extended(offset1, len(file1))
    return bytes(image)


LISTING = "../../../../listings/board/41XX_XXX.xml"


def board_images():
    """File 0 and file 1 of the 4130 LV's default document."""
    listing = ElementTree.parse(LISTING).getroot()
    base = copy.deepcopy(listing.find("BaseEEPromDefault/BaseEEPROM[@Name='KORVA-4130-LV']"))
    for element in base.iter():
        if element.text is not None and not element.text.strip():
            element.text = None
        element.tail = None
    # The one import of the document, resolved as the default loader does:
    # the board features from Variable/Features/Standard.
    features = base.find("BoardFeatures")
    features.remove(features.find("ImportFrom"))
    for count in base.find("Variable/Features/Standard"):
        features.append(copy.deepcopy(count))
    ElementTree.SubElement(base.find("SelfCal"), "Old")
    selfcal = ElementTree.Element(base.tag, base.attrib)
    own = copy.deepcopy(base.find("SelfCal"))
    own.remove(own.find("Old"))
    ElementTree.SubElement(own, "New", {"Offset": "7"})
    selfcal.append(own)
    info = ElementTree.SubElement(selfcal, "BoardInfo")
    info.append(copy.deepcopy(base.find("BoardInfo/SelfCal")))
    declaration = b'<?xml version="1.0"?>'
    return (zipped([("board.xml", declaration + ElementTree.tostring(base))]),
            zipped([("selfcal.xml", declaration + ElementTree.tostring(selfcal))]))


def spoil_eocd(image, file0):
    spoilt = bytearray(image)
    eocd = 32 + file0.rfind(b"PK\x05\x06")
    spoilt[eocd:eocd + 4] = b"XXXX"
    return bytes(spoilt)


def main():
    file0 = zipped([("base.xml", BASE)])
    file1 = zipped([("selfcal.xml", SELFCAL)])
    image = v2_image(file0, file1, b"0A1B2C3D")
    with open("v2_16k.bin", "wb") as out:
        out.write(image)
    with open("v2_16k_eocd.bin", "wb") as out:
        out.write(spoil_eocd(image, file0))
    board0, board1 = board_images()
    board = v2_image(board0, board1, b"00004711")
    with open("v2_4130lv.bin", "wb") as out:
        out.write(board)
    with open("v2_4130lv_eocd.bin", "wb") as out:
        out.write(spoil_eocd(board, board0))
    two = zipped([("a.xml", BASE), ("b.xml", SELFCAL)])
    v1 = bytearray(STORAGE)
    v1[0:24] = primary(1, len(two), b"12345678")
    v1[32:32 + len(two)] = two
    with open("v1_two_entries.bin", "wb") as out:
        out.write(bytes(v1))
    with open("images.txt", "w") as out:
        out.write(f"v2_16k size0 {len(file0)} size1 {len(file1)} end1 {32 + len(file0) + 32 + len(file1)}\n")
        out.write(f"v2_4130lv size0 {len(board0)} size1 {len(board1)} end1 {32 + len(board0) + 32 + len(board1)}\n")
        out.write(f"crc32 base {zlib.crc32(BASE):08x} selfcal {zlib.crc32(SELFCAL):08x}\n")


if __name__ == "__main__":
    main()
