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
// The rounds work on the state with these lanes complemented (the lane
// complementing transform), which turns most of chi's "not" into a plain
// "or" or "and"; the state outside the rounds is the standard one.
constexpr std::array<int, 6> kComplementedLanes = {1, 2, 8, 12, 17, 20};

// One round from the lanes `a` into the lanes `e` (lane i = x + 5 y): theta,
// then rho and pi as the rotation of each lane into its place, then chi
// row by row on the complemented lanes; iota is left to the caller. Written out lane by lane so that
// the compiler keeps the lanes in registers and needs no moving step
// between rounds: two rounds turn `a` into `e` and back.
[[gnu::always_inline]] inline void keccakRound(const std::uint64_t* a, std::uint64_t* e) {
  const std::uint64_t c0 = a[0] ^ a[5] ^ a[10] ^ a[15] ^ a[20];
  const std::uint64_t c1 = a[1] ^ a[6] ^ a[11] ^ a[16] ^ a[21];
  const std::uint64_t c2 = a[2] ^ a[7] ^ a[12] ^ a[17] ^ a[22];
  const std::uint64_t c3 = a[3] ^ a[8] ^ a[13] ^ a[18] ^ a[23];
  const std::uint64_t c4 = a[4] ^ a[9] ^ a[14] ^ a[19] ^ a[24];
  const std::uint64_t d[5] = {c4 ^ std::rotl(c1, 1), c0 ^ std::rotl(c2, 1), c1 ^ std::rotl(c3, 1),
                              c2 ^ std::rotl(c4, 1), c3 ^ std::rotl(c0, 1)};
  const std::uint64_t b00 = a[0] ^ d[0];
  const std::uint64_t b10 = std::rotl(a[6] ^ d[1], 44);
  const std::uint64_t b20 = std::rotl(a[12] ^ d[2], 43);
  const std::uint64_t b30 = std::rotl(a[18] ^ d[3], 21);
  const std::uint64_t b40 = std::rotl(a[24] ^ d[4], 14);
  e[0] = b00 ^ (b10 | b20);
  e[1] = b10 ^ (~b20 | b30);
  e[2] = b20 ^ (b30 & b40);
  e[3] = b30 ^ (b40 | b00);
  e[4] = b40 ^ (b00 & b10);
  const std::uint64_t b01 = std::rotl(a[3] ^ d[3], 28);
  const std::uint64_t b11 = std::rotl(a[9] ^ d[4], 20);
  const std::uint64_t b21 = std::rotl(a[10] ^ d[0], 3);
  const std::uint64_t b31 = std::rotl(a[16] ^ d[1], 45);
  const std::uint64_t b41 = std::rotl(a[22] ^ d[2], 61);
  e[5] = b01 ^ (b11 | b21);
  e[6] = b11 ^ (b21 & b31);
  e[7] = b21 ^ (b31 | ~b41);
  e[8] = b31 ^ (b41 | b01);
  e[9] = b41 ^ (b01 & b11);
  const std::uint64_t b02 = std::rotl(a[1] ^ d[1], 1);
  const std::uint64_t b12 = std::rotl(a[7] ^ d[2], 6);
  const std::uint64_t b22 = std::rotl(a[13] ^ d[3], 25);
  const std::uint64_t b32 = std::rotl(a[19] ^ d[4], 8);
  const std::uint64_t b42 = std::rotl(a[20] ^ d[0], 18);
  e[10] = b02 ^ (b12 | b22);
  e[11] = b12 ^ (b22 & b32);
  e[12] = b22 ^ (~b32 & b42);
  e[13] = ~b32 ^ (b42 | b02);
  e[14] = b42 ^ (b02 & b12);
  const std::uint64_t b03 = std::rotl(a[4] ^ d[4], 27);
  const std::uint64_t b13 = std::rotl(a[5] ^ d[0], 36);
  const std::uint64_t b23 = std::rotl(a[11] ^ d[1], 10);
  const std::uint64_t b33 = std::rotl(a[17] ^ d[2], 15);
  const std::uint64_t b43 = std::rotl(a[23] ^ d[3], 56);
  e[15] = b03 ^ (b13 & b23);
  e[16] = b13 ^ (b23 | b33);
  e[17] = b23 ^ (~b33 | b43);
  e[18] = ~b33 ^ (b43 & b03);
  e[19] = b43 ^ (b03 | b13);
  const std::uint64_t b04 = std::rotl(a[2] ^ d[2], 62);
  const std::uint64_t b14 = std::rotl(a[8] ^ d[3], 55);
  const std::uint64_t b24 = std::rotl(a[14] ^ d[4], 39);
  const std::uint64_t b34 = std::rotl(a[15] ^ d[0], 41);
  const std::uint64_t b44 = std::rotl(a[21] ^ d[1], 2);
  e[20] = b04 ^ (~b14 & b24);
  e[21] = ~b14 ^ (b24 | b34);
  e[22] = b24 ^ (b34 & b44);
  e[23] = b34 ^ (b44 | b04);
  e[24] = b44 ^ (b04 & b14);
}

// Eight data bytes as a lane, the first the least significant.
std::uint64_t loadLane(const std::uint8_t* bytes) {
  std::uint64_t lane;
  std::memcpy(&lane, bytes, 8);
  if constexpr (std::endian::native == std::endian::big) lane = __builtin_bswap64(lane);
  return lane;
}

void keccakF(std::array<std::uint64_t, 25>& state) {
  std::uint64_t a[25];
  std::uint64_t e[25];
  std::memcpy(a, state.data(), sizeof a);
  for (const int lane : kComplementedLanes) a[lane] = ~a[lane];
  for (std::size_t round = 0; round < kRoundConstants.size(); round += 2) {
    keccakRound(a, e);
    e[0] ^= kRoundConstants[round];
    keccakRound(e, a);
    a[0] ^= kRoundConstants[round + 1];
  }
  for (const int lane : kComplementedLanes) a[lane] = ~a[lane];
  std::memcpy(state.data(), a, sizeof a);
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

void HashSHA3::absorbLane(const std::uint8_t* bytes) {
  lanes_[blockPosition_ / 8] ^= loadLane(bytes);
  absorbed_ += 8;
  blockPosition_ += 8;
  if (blockPosition_ == rate_) {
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
  // Byte by byte up to a lane border, whole lanes up to a block border,
  // then whole blocks straight from the data, then lanes and bytes again.
  while (i < length && blockPosition_ % 8 != 0) absorb(bytes[i++]);
  while (length - i >= 8 && blockPosition_ != 0) {
    absorbLane(bytes + i);
    i += 8;
  }
  const std::size_t lanesPerBlock = rate_ / 8;
  while (blockPosition_ == 0 && length - i >= rate_) {
    for (std::size_t lane = 0; lane < lanesPerBlock; ++lane) lanes_[lane] ^= loadLane(bytes + i + 8 * lane);
    absorbed_ += rate_;
    permute();
    i += rate_;
  }
  while (length - i >= 8) {
    absorbLane(bytes + i);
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
