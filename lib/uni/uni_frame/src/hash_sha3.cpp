// SHA3 over Keccak-f[1600] with the frame format's padding.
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
// rho and pi as one walk: the lane taken next and the rotation it gets.
constexpr std::array<int, 24> kRotations = {1,  3,  6,  10, 15, 21, 28, 36, 45, 55, 2,  14,
                                            27, 41, 56, 8,  25, 43, 62, 18, 39, 61, 20, 44};
constexpr std::array<int, 24> kPiLanes = {10, 7,  11, 17, 18, 3, 5,  16, 8,  21, 24, 4,
                                          15, 23, 19, 13, 12, 2, 20, 14, 22, 9,  6,  1};

constexpr std::uint64_t rotl(std::uint64_t value, int n) { return (value << n) | (value >> (64 - n)); }

void keccakF(std::array<std::uint64_t, 25>& a) {
  for (std::uint64_t roundConstant : kRoundConstants) {
    std::uint64_t c[5];
    for (int x = 0; x < 5; ++x) c[x] = a[x] ^ a[x + 5] ^ a[x + 10] ^ a[x + 15] ^ a[x + 20];
    for (int x = 0; x < 5; ++x) {
      const std::uint64_t d = c[(x + 4) % 5] ^ rotl(c[(x + 1) % 5], 1);
      for (int y = 0; y < 25; y += 5) a[y + x] ^= d;
    }
    std::uint64_t carried = a[1];
    for (int i = 0; i < 24; ++i) {
      const int lane = kPiLanes[i];
      const std::uint64_t next = a[lane];
      a[lane] = rotl(carried, kRotations[i]);
      carried = next;
    }
    for (int y = 0; y < 25; y += 5) {
      std::uint64_t row[5];
      for (int x = 0; x < 5; ++x) row[x] = a[y + x];
      for (int x = 0; x < 5; ++x) a[y + x] = row[x] ^ (~row[(x + 1) % 5] & row[(x + 2) % 5]);
    }
    a[0] ^= roundConstant;
  }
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
  total_ = 0;
  finalized_ = false;
  rate_ = 200 - 2 * digestLength_;
}

void HashSHA3::permute() { keccakF(lanes_); }

void HashSHA3::absorb(std::uint8_t byte) {
  const std::uint64_t k = absorbed_ % rate_;
  lanes_[k / 8] ^= static_cast<std::uint64_t>(byte) << (8 * (k % 8));
  if (++absorbed_ % rate_ == 0) permute();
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
  while (i < length && absorbed_ % 8 != 0) absorb(bytes[i++]);
  while (length - i >= 8) {
    std::uint64_t lane;
    std::memcpy(&lane, bytes + i, 8);
    if constexpr (std::endian::native == std::endian::big) lane = __builtin_bswap64(lane);
    const std::uint64_t k = absorbed_ % rate_;
    lanes_[k / 8] ^= lane;
    absorbed_ += 8;
    if (absorbed_ % rate_ == 0) permute();
    i += 8;
  }
  while (i < length) absorb(bytes[i++]);
  total_ += length;
}

void HashSHA3::finalize() {
  if (finalized_) return;
  absorb(0x06);
  while (absorbed_ % rate_ != rate_ - 1) absorb(0x00);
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
