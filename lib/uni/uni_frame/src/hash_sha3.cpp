// SHA3 over Keccak-f[1600] with the frame format's padding.
#include <algorithm>
#include <bit>
#include <cstring>

#include "uni/hash.h"
#include "uni/uni_codes.h"

namespace uni {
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

}  // namespace

void Hash::update(const void* data, std::size_t length) {
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  for (std::size_t i = 0; i < length; ++i) addByte(bytes[i]);
  total_ += length;
}

void Hash::getDigest(void* buffer) const {
  if (!finalized_ || buffer == nullptr) return;
  auto* out = static_cast<std::uint8_t*>(buffer);
  for (std::uint32_t i = 0; i < digestLength_; ++i) out[i] = digestByte(i);
}

HashSHA3::HashSHA3() {
  width_ = 256;
  digestLength_ = 32;
  reset();
}

HashSHA3::~HashSHA3() { reset(); }

std::int32_t HashSHA3::init(std::int32_t width) {
  if (width != 256 && width != 384 && width != 512) return failure(Failure::Arg);
  width_ = width;
  digestLength_ = static_cast<std::uint32_t>(width / 8);
  reset();
  return kUniOk;
}

void HashSHA3::reset() {
  lanes_.fill(0);
  digest_.fill(0);
  absorbed_ = 0;
  blockPosition_ = 0;
  total_ = 0;
  finalized_ = false;
  rate_ = 200 - 2 * digestLength_;
}

void HashSHA3::permute() { keccakF(lanes_); }

void HashSHA3::absorb(std::uint8_t byte) {
  lanes_[blockPosition_ / 8] ^= static_cast<std::uint64_t>(byte) << (8 * (blockPosition_ % 8));
  ++absorbed_;
  if (++blockPosition_ == rate_) {
    permute();
    blockPosition_ = 0;
  }
}

void HashSHA3::addByte(std::uint8_t byte) {
  if (finalized_) return;
  absorb(byte);
}

void HashSHA3::update(const void* data, std::size_t length) {
  if (finalized_) return;
  const auto* bytes = static_cast<const std::uint8_t*>(data);
  std::size_t i = 0;
  // Byte by byte up to a lane border, then whole lanes, then the rest.
  while (i < length && blockPosition_ % 8 != 0) absorb(bytes[i++]);
  while (length - i >= 8) {
    std::uint64_t lane;
    std::memcpy(&lane, bytes + i, 8);
    if constexpr (std::endian::native == std::endian::big) lane = __builtin_bswap64(lane);
    lanes_[blockPosition_ / 8] ^= lane;
    absorbed_ += 8;
    blockPosition_ += 8;
    if (blockPosition_ == rate_) {
      permute();
      blockPosition_ = 0;
    }
    i += 8;
  }
  while (i < length) absorb(bytes[i++]);
  total_ += length;
}

void HashSHA3::finalize() {
  if (finalized_) return;
  absorb(0x06);
  // The zero bytes up to the block's last byte leave the lanes as they are;
  // only the count moves. When 0x06 filled a block, this is a whole further
  // block of rate - 1 zero bytes: the frame format's own padding.
  absorbed_ += rate_ - 1 - blockPosition_;
  blockPosition_ = rate_ - 1;
  absorb(0x80);
  for (std::uint32_t i = 0; i < digestLength_; ++i)
    digest_[i] = static_cast<std::uint8_t>(lanes_[i / 8] >> (8 * (i % 8)));
  finalized_ = true;
}

std::uint8_t HashSHA3::digestByte(std::uint32_t position) const {
  return position < digestLength_ ? digest_[position] : 0;
}

bool HashSHA3::compare(const void* expected) const {
  if (!finalized_ || digestLength_ == 0 || expected == nullptr) return false;
  return std::memcmp(expected, digest_.data(), digestLength_) == 0;
}

}  // namespace uni
