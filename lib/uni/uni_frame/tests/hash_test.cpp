// The frame digest against the checked-in reference (hashlib where it agrees
// with FIPS 202, an independent Keccak with the frame padding where it does
// not), fed whole, byte by byte and in uneven pieces; and its state rules.
#include "uni/hash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "frame_reference.h"

namespace {

std::string hex(const uni::Hash& hash) {
  std::vector<std::uint8_t> digest(hash.digestLength());
  hash.getDigest(digest.data());
  std::string text;
  char pair[3];
  for (std::uint8_t byte : digest) {
    std::snprintf(pair, sizeof pair, "%02x", byte);
    text += pair;
  }
  return text;
}

enum class Feeding { Whole, ByteByByte, UnevenPieces };

std::string digestOf(int width, const std::vector<std::uint8_t>& data, Feeding feeding) {
  uni::HashSHA3 hash;
  EXPECT_EQ(hash.init(width), 0);
  switch (feeding) {
    case Feeding::Whole:
      hash.update(data.data(), data.size());
      break;
    case Feeding::ByteByByte:
      for (std::uint8_t byte : data) hash.addByte(byte);
      break;
    case Feeding::UnevenPieces:
      // Pieces of 1, 2, ... 13 bytes over and over: every lane and block
      // border is met at every offset.
      for (std::size_t at = 0, piece = 1; at < data.size(); at += piece, piece = piece % 13 + 1)
        hash.update(data.data() + at, std::min(piece, data.size() - at));
      break;
  }
  hash.finalize();
  return hex(hash);
}

TEST(FrameDigest, MatchesTheReferenceHoweverTheBytesAreFed) {
  const auto& rows = uni_test::frameReference().digests;
  ASSERT_GE(rows.size(), 20u) << "reference table not found at " << KORVA_FRAME_REFERENCE;
  for (const auto& row : rows) {
    const auto data = uni_test::referenceData(row.data, row.length);
    for (Feeding feeding : {Feeding::Whole, Feeding::ByteByByte, Feeding::UnevenPieces})
      EXPECT_EQ(digestOf(row.width, data, feeding), row.digest)
          << "SHA3-" << row.width << " of " << row.length << " bytes " << row.data << ", feeding "
          << static_cast<int>(feeding);
  }
}

TEST(FrameDigest, TheKnownValuesOfTheFrameFormat) {
  const struct {
    std::size_t zeroBytes;
    const char* digest;
  } cases[] = {
      {0, "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a"},
      // FIPS 202 would give another value for these two lengths.
      {135, "35076352dae43f5425a3d1edc7ccf1dc70d2555b4d16bab19ef9be543e21d4c3"},
      {271, "0266c0314de95100f7560a7a1fc232094abb49f4b8dd2b5d81fe582d466e3ebb"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(digestOf(256, std::vector<std::uint8_t>(c.zeroBytes), Feeding::Whole), c.digest) << c.zeroBytes;
  EXPECT_EQ(digestOf(256, {'a', 'b', 'c'}, Feeding::Whole),
            "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");
}

TEST(FrameDigest, WidthsAndTheirRates) {
  uni::HashSHA3 hash;
  EXPECT_EQ(hash.width(), 256);
  EXPECT_EQ(hash.rate(), 136u);
  EXPECT_EQ(hash.init(224), -5);
  EXPECT_EQ(hash.width(), 256) << "a refused width keeps the old one";
  EXPECT_EQ(hash.digestLength(), 32u);
  EXPECT_EQ(hash.init(384), 0);
  EXPECT_EQ(hash.digestLength(), 48u);
  EXPECT_EQ(hash.rate(), 104u);
  hash.finalize();
  EXPECT_EQ(hex(hash).size(), 96u);
  EXPECT_EQ(hash.init(512), 0);
  EXPECT_EQ(hash.rate(), 72u);
  EXPECT_FALSE(hash.finalized());
}

TEST(FrameDigest, CompareAndReadOnlyOnceFinalized) {
  const std::uint8_t frame[48] = {1, 2, 3, 4, 5, 6, 7, 8};
  uni::HashSHA3 hash;
  hash.update(frame, sizeof frame);
  std::uint8_t digest[32];
  std::fill(std::begin(digest), std::end(digest), 0xee);
  hash.getDigest(digest);
  EXPECT_EQ(digest[0], 0xee) << "nothing written before finalize";
  EXPECT_EQ(digest[31], 0xee);
  EXPECT_FALSE(hash.compare(digest)) << "before finalize";

  hash.finalize();
  hash.getDigest(digest);
  EXPECT_TRUE(hash.compare(digest));
  EXPECT_EQ(hash.digestByte(31), digest[31]);
  EXPECT_EQ(hash.digestByte(32), 0);
  digest[31] ^= 0x01;
  EXPECT_FALSE(hash.compare(digest)) << "the last byte changed";
  digest[31] ^= 0x01;

  // A finalized digest stays what it is until reset.
  hash.update(frame, 8);
  hash.addByte(9);
  hash.finalize();
  EXPECT_TRUE(hash.compare(digest));
  hash.reset();
  EXPECT_FALSE(hash.compare(digest));
  hash.update(frame, sizeof frame);
  hash.finalize();
  EXPECT_TRUE(hash.compare(digest)) << "reset starts the same digest afresh";
}

}  // namespace
