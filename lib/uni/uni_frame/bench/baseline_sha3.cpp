// The earlier digest: rounds over arrays with unrolled loops, the data
// absorbed lane by lane.
#include "baseline_sha3.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace frame_digest_bench {
namespace {

constexpr std::array<std::uint64_t, 24> kRoundConstants = {
    0x0000000000000001ULL, 0x0000000000008082ULL, 0x800000000000808aULL, 0x8000000080008000ULL, 0x000000000000808bULL,
    0x0000000080000001ULL, 0x8000000080008081ULL, 0x8000000000008009ULL, 0x000000000000008aULL, 0x0000000000000088ULL,
    0x0000000080008009ULL, 0x000000008000000aULL, 0x000000008000808bULL, 0x800000000000008bULL, 0x8000000000008089ULL,
    0x8000000000008003ULL, 0x8000000000008002ULL, 0x8000000000000080ULL, 0x000000000000800aULL, 0x800000008000000aULL,
    0x8000000080008081ULL, 0x8000000000008080ULL, 0x0000000080000001ULL, 0x8000000080008008ULL,
};
// Lane i = x + 5 y: its rotation (rho) and the lane it moves to (pi takes
// (x, y) to (y, 2 x + 3 y)).
constexpr std::array<int, 25> kRho = {0,  1,  62, 28, 27, 36, 44, 6,  55, 20, 3,  10, 43,
                                      25, 39, 41, 45, 15, 21, 8,  18, 2,  61, 56, 14};
constexpr std::array<int, 25> kPi = {0,  10, 20, 5, 15, 16, 1,  11, 21, 6, 7,  17, 2,
                                     12, 22, 23, 8, 18, 3,  13, 14, 24, 9, 19, 4};

// The lanes are worked on as locals, the loops unrolled, so that the state
// stays in registers through the 24 rounds (several times faster than
// rounds over the member array).
void keccakF(std::array<std::uint64_t, 25>& state) {
  std::uint64_t a[25];
  std::copy(state.begin(), state.end(), a);
  for (std::uint64_t roundConstant : kRoundConstants) {
    std::uint64_t c[5];
    std::uint64_t d[5];
    std::uint64_t b[25];
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
#pragma GCC unroll 5
    for (int x = 0; x < 5; ++x) d[x] = c[(x + 4) % 5] ^ std::rotl(c[(x + 1) % 5], 1);
#pragma GCC unroll 25
    for (int i = 0; i < 25; ++i) b[kPi[i]] = std::rotl(a[i] ^ d[i % 5], kRho[i]);
#pragma GCC unroll 25
    for (int i = 0; i < 25; ++i) {
      const int row = i - i % 5;
      a[i] = b[i] ^ (~b[row + (i + 1) % 5] & b[row + (i + 2) % 5]);
    }
    a[0] ^= roundConstant;
  }
  std::copy(a, a + 25, state.begin());
}

constexpr std::size_t kRate = 136;

struct Sponge {
  std::array<std::uint64_t, 25> lanes{};
  std::size_t position = 0;

  void absorb(std::uint8_t byte) {
    lanes[position / 8] ^= static_cast<std::uint64_t>(byte) << (8 * (position % 8));
    if (++position == kRate) {
      keccakF(lanes);
      position = 0;
    }
  }
  void update(const std::uint8_t* bytes, std::size_t length) {
    std::size_t i = 0;
    while (i < length && position % 8 != 0) absorb(bytes[i++]);
    while (length - i >= 8) {
      std::uint64_t lane;
      std::memcpy(&lane, bytes + i, 8);
      if constexpr (std::endian::native == std::endian::big) lane = __builtin_bswap64(lane);
      lanes[position / 8] ^= lane;
      position += 8;
      if (position == kRate) {
        keccakF(lanes);
        position = 0;
      }
      i += 8;
    }
    while (i < length) absorb(bytes[i++]);
  }
};

}  // namespace

void baselineDigest(const std::uint8_t* header, std::size_t headerSize, const std::uint8_t* payload,
                    std::size_t payloadSize, std::uint8_t* digest) {
  Sponge sponge;
  sponge.update(header, headerSize);
  sponge.update(payload, payloadSize);
  // The frame format's padding: 0x06, zeros up to the block's last byte
  // (a whole further block when 0x06 filled one), 0x80.
  sponge.absorb(0x06);
  sponge.position = kRate - 1;
  sponge.absorb(0x80);
  for (std::size_t i = 0; i < 32; ++i) digest[i] = static_cast<std::uint8_t>(sponge.lanes[i / 8] >> (8 * (i % 8)));
}

}  // namespace frame_digest_bench
