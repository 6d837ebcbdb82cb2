#!/usr/bin/env python3
"""Writes the reference table the frame digest and random generator tests read.

The digests are computed another way than the library computes them: a
Keccak-f[1600] written from the permutation's definition (the rotation
offsets from the (t + 1)(t + 2) / 2 walk over the lanes, the round
constants from the degree-8 LFSR), absorbing whole padded messages. For the
lengths where the frame digest agrees with FIPS 202 the script also asserts
that its own result equals hashlib's; the frame digest's padding takes the
domain byte 0x06 and the final 0x80 as separate bytes, so a message of
rate - 1 bytes modulo the rate gets one more block of rate - 1 zero bytes.

The random words come from ISAAC as Bob Jenkins published it (randinit with
and without a seed, isaac(), the result block read from its last word).

Run: python3 frame_reference.py > frame_reference.txt

Lines:
  sha3 WIDTH LENGTH DATA DIGEST   the digest (hex) of LENGTH bytes of DATA:
      zero (all 0x00), ramp (byte i is i mod 251) or a literal text
  isaac SEED COUNT W1 W2 ...      the first COUNT words (hex) after seeding
      with SEED: none (no seed), ramp32 (bytes 0 to 31) or ramp1500
      (1500 bytes, byte i is i mod 251, two chunks of at most 1024 bytes)
"""
import hashlib

MASK64 = (1 << 64) - 1
MASK32 = (1 << 32) - 1


def _rotation_offsets():
    offsets = [[0] * 5 for _ in range(5)]
    x, y = 1, 0
    for t in range(24):
        offsets[x][y] = ((t + 1) * (t + 2) // 2) % 64
        x, y = y, (2 * x + 3 * y) % 5
    return offsets


def _round_constants():
    state = 1
    bits = []
    for _ in range(24 * 7):
        bits.append(state & 1)
        state <<= 1
        if state & 0x100:
            state ^= 0x171
    constants = []
    for i in range(24):
        rc = 0
        for j in range(7):
            if bits[7 * i + j]:
                rc |= 1 << ((1 << j) - 1)
        constants.append(rc)
    return constants


ROT = _rotation_offsets()
RC = _round_constants()


def _rotl(value, n):
    return ((value << n) | (value >> (64 - n))) & MASK64 if n else value


def keccak_f(lanes):
    """lanes[x][y], 64-bit integers."""
    for rc in RC:
        c = [lanes[x][0] ^ lanes[x][1] ^ lanes[x][2] ^ lanes[x][3] ^ lanes[x][4] for x in range(5)]
        d = [c[(x - 1) % 5] ^ _rotl(c[(x + 1) % 5], 1) for x in range(5)]
        lanes = [[lanes[x][y] ^ d[x] for y in range(5)] for x in range(5)]
        b = [[0] * 5 for _ in range(5)]
        for x in range(5):
            for y in range(5):
                b[y][(2 * x + 3 * y) % 5] = _rotl(lanes[x][y], ROT[x][y])
        lanes = [[b[x][y] ^ ((~b[(x + 1) % 5][y]) & b[(x + 2) % 5][y]) for y in range(5)] for x in range(5)]
        lanes[0][0] ^= rc
    return lanes


def sponge(padded, rate, out_len):
    assert len(padded) % rate == 0
    lanes = [[0] * 5 for _ in range(5)]
    for start in range(0, len(padded), rate):
        block = padded[start:start + rate]
        for i in range(rate // 8):
            x, y = i % 5, i // 5
            lanes[x][y] ^= int.from_bytes(block[8 * i:8 * i + 8], "little")
        lanes = keccak_f(lanes)
    out = b""
    for i in range(25):
        out += lanes[i % 5][i // 5].to_bytes(8, "little")
    return out[:out_len]


def fips_padding(message, rate):
    padded = bytearray(message) + b"\x06"
    padded += b"\x00" * ((-len(padded)) % rate)
    padded[-1] |= 0x80
    return bytes(padded)


def frame_padding(message, rate):
    padded = bytearray(message) + b"\x06"
    while len(padded) % rate != rate - 1:
        padded += b"\x00"
    return bytes(padded + b"\x80")


def frame_digest(width, message):
    out_len = width // 8
    rate = 200 - 2 * out_len
    own_fips = sponge(fips_padding(message, rate), rate, out_len)
    assert own_fips == hashlib.new("sha3_%d" % width, message).digest(), (width, len(message))
    digest = sponge(frame_padding(message, rate), rate, out_len)
    if len(message) % rate != rate - 1:
        assert digest == own_fips
    else:
        assert digest != own_fips
    return digest


def data_of(kind, length):
    if kind == "zero":
        return bytes(length)
    if kind == "ramp":
        return bytes(i % 251 for i in range(length))
    assert len(kind) == length
    return kind.encode()


def _mix(v):
    a, b, c, d, e, f, g, h = v
    a ^= b << 11; a &= MASK32; d = (d + a) & MASK32; b = (b + c) & MASK32
    b ^= c >> 2; e = (e + b) & MASK32; c = (c + d) & MASK32
    c ^= d << 8; c &= MASK32; f = (f + c) & MASK32; d = (d + e) & MASK32
    d ^= e >> 16; g = (g + d) & MASK32; e = (e + f) & MASK32
    e ^= f << 10; e &= MASK32; h = (h + e) & MASK32; f = (f + g) & MASK32
    f ^= g >> 4; a = (a + f) & MASK32; g = (g + h) & MASK32
    g ^= h << 8; g &= MASK32; b = (b + g) & MASK32; h = (h + a) & MASK32
    h ^= a >> 9; c = (c + h) & MASK32; a = (a + b) & MASK32
    return [a, b, c, d, e, f, g, h]


class Isaac:
    def __init__(self, seed):
        self.mm = [0] * 256
        self.rsl = [0] * 256
        self.aa = self.bb = self.cc = 0
        v = _mix(_mix(_mix(_mix([0x9E3779B9] * 8))))
        if not seed:
            for i in range(0, 256, 8):
                v = _mix(v)
                self.mm[i:i + 8] = v
        else:
            for start in range(0, len(seed), 1024):
                chunk = seed[start:start + 1024]
                # Over the start of the result block; the rest keeps what the
                # chunk before left (zero before the first).
                raw = bytearray(b"".join(w.to_bytes(4, "little") for w in self.rsl))
                raw[:len(chunk)] = chunk
                self.rsl = [int.from_bytes(raw[4 * i:4 * i + 4], "little") for i in range(256)]
                for source in (self.rsl, None):
                    words = self.rsl if source is not None else self.mm
                    for i in range(0, 256, 8):
                        v = [(v[j] + words[i + j]) & MASK32 for j in range(8)]
                        v = _mix(v)
                        self.mm[i:i + 8] = v
        self.generate()
        self.count = 256

    def generate(self):
        self.cc = (self.cc + 1) & MASK32
        self.bb = (self.bb + self.cc) & MASK32
        for i in range(256):
            x = self.mm[i]
            shift = i % 4
            if shift == 0:
                self.aa ^= (self.aa << 13) & MASK32
            elif shift == 1:
                self.aa ^= self.aa >> 6
            elif shift == 2:
                self.aa ^= (self.aa << 2) & MASK32
            else:
                self.aa ^= self.aa >> 16
            self.aa = (self.mm[(i + 128) % 256] + self.aa) & MASK32
            y = (self.mm[(x >> 2) & 255] + self.aa + self.bb) & MASK32
            self.mm[i] = y
            self.bb = (self.mm[(y >> 10) & 255] + x) & MASK32
            self.rsl[i] = self.bb

    def next(self):
        if self.count == 0:
            self.generate()
            self.count = 256
        self.count -= 1
        return self.rsl[self.count]


def main():
    print("# Written by frame_reference.py; do not edit.")
    cases = [
        (256, 0, "zero"), (256, 3, "abc"), (256, 134, "zero"), (256, 135, "zero"), (256, 136, "zero"),
        (256, 270, "zero"), (256, 271, "zero"), (256, 407, "zero"), (256, 48, "ramp"), (256, 135, "ramp"),
        (256, 1000, "ramp"), (256, 65536, "ramp"),
        (384, 0, "zero"), (384, 3, "abc"), (384, 103, "zero"), (384, 104, "zero"), (384, 207, "ramp"),
        (512, 0, "zero"), (512, 71, "zero"), (512, 72, "zero"), (512, 143, "ramp"),
    ]
    for width, length, kind in cases:
        print("sha3 %d %d %s %s" % (width, length, kind, frame_digest(width, data_of(kind, length)).hex()))
    seeds = [("none", b""), ("ramp32", bytes(range(32))), ("ramp1500", bytes(i % 251 for i in range(1500)))]
    for name, seed in seeds:
        generator = Isaac(seed)
        words = [generator.next() for _ in range(600)]
        print("isaac %s %d %s" % (name, len(words), " ".join("%08x" % w for w in words)))


if __name__ == "__main__":
    main()
