// The image header: version determination, the primary and extended
// headers, and the header streams of a write compared with the reference
// image of reference/make_images.py.
#include <gtest/gtest.h>

#include "E2PromHeader.h"
#include "e2prom_test_storage.h"

namespace korva_test {
namespace {

// Copies count bytes starting at offset from. There is no bounds check: from + count must not
// exceed the size of bytes.
std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& bytes, std::size_t from, std::size_t count) {
  return {bytes.begin() + static_cast<std::ptrdiff_t>(from), bytes.begin() + static_cast<std::ptrdiff_t>(from + count)};
}

TEST(E2PromHeaderTest, AVersion2WriteMatchesTheReferenceHeaders) {
  const auto image = referenceImage("v2_16k.bin");
  ASSERT_EQ(image.size(), 16384u);
  E2PromHeader header;
  header.SetVersion(2);
  header.SetSerialNumber("0A1B2C3D");
  header.SetFileInfo(0, kReferenceSize0);
  header.SetFileInfo(1, kReferenceSize1);
  std::vector<E2PromBinStream> streams;
  ASSERT_TRUE(header.BuildBinStreams(streams, 16384));
  ASSERT_EQ(streams.size(), 2u);
  EXPECT_EQ(streams[0].offset, 0u);
  EXPECT_EQ(bytesOf(*streams[0].stream), slice(image, 0, 32));
  // Bytes 28 to 31 point to the extended header, high byte first: 0x3FC8 = 16328, which is 56
  // bytes before the end of the 16384-byte storage.
  EXPECT_EQ(slice(bytesOf(*streams[0].stream), 28, 4), (std::vector<std::uint8_t>{0x00, 0x00, 0x3F, 0xC8}));
  EXPECT_EQ(streams[1].offset, 16328u);
  EXPECT_EQ(bytesOf(*streams[1].stream), slice(image, 16328, 24));
  // In version 2, file 1 begins at file 0's size plus 64, not plus 32: 32 bytes for the primary
  // header and another 32 left between the two files.
  EXPECT_EQ(header.GetFileInfo(1).offset, kReferenceSize0 + 64);
}

TEST(E2PromHeaderTest, TheVersionComesFromTagAndExtMark) {
  const auto image = referenceImage("v2_16k.bin");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> stream;
    int version;  // 0: refused
  };
  // Cuts the image to size bytes and replaces one of them. Byte 27 is the format number behind the
  // EXT mark, and a 3 there makes the header read as version 1 rather than fail.
  auto with = [&](std::size_t size, std::size_t at, std::uint8_t value) {
    auto bytes = slice(image, 0, size);
    if (at < size) bytes[at] = value;
    return bytes;
  };
  const Case cases[] = {
      {"24 bytes with the tag", slice(image, 0, 24), 1},
      {"31 bytes with the tag", slice(image, 0, 31), 1},
      {"32 bytes with EXT and 2", slice(image, 0, 32), 2},
      {"EXT with format 3", with(32, 27, 3), 1},
      {"no tag", with(32, 0, 'X'), 0},
      {"23 bytes", slice(image, 0, 23), 0},
  };
  for (const Case& c : cases) {
    E2PromHeader header;
    EXPECT_EQ(header.ProcessPrimaryBinStream(bufferOf(c.stream)), c.version != 0) << c.what;
    EXPECT_EQ(header.GetVersion(), c.version) << c.what;
  }
}

TEST(E2PromHeaderTest, ASerialFieldWithANonHexCharacterReadsEmpty) {
  auto bytes = slice(referenceImage("v2_16k.bin"), 0, 32);
  E2PromHeader header;
  ASSERT_TRUE(header.ProcessPrimaryBinStream(bufferOf(bytes)));
  EXPECT_EQ(header.GetSerialNumber(), "0A1B2C3D");
  // Byte 19 is the fourth character of the serial field (16 to 23). One bad character empties the
  // whole serial, but the header is still accepted.
  bytes[19] = ' ';
  ASSERT_TRUE(header.ProcessPrimaryBinStream(bufferOf(bytes)));
  EXPECT_EQ(header.GetSerialNumber(), "");
}

TEST(E2PromHeaderTest, AnExtendedHeaderWithANonZeroLastWordIsRefused) {
  const auto image = referenceImage("v2_16k.bin");
  E2PromHeader header;
  // The primary header goes first and brings the entry for file 0; the extended header adds the
  // second. The same object is used again after the refusal to show that it can still take a good
  // header.
  ASSERT_TRUE(header.ProcessPrimaryBinStream(bufferOf(slice(image, 0, 32))));
  auto extended = slice(image, 16328, 24);
  extended[23] = 1;
  EXPECT_FALSE(header.ProcessExtendedBinStream(bufferOf(extended)));
  EXPECT_EQ(header.GetFileInfoCount(), 1u) << "no entry of the refused header stays";
  extended[23] = 0;
  ASSERT_TRUE(header.ProcessExtendedBinStream(bufferOf(extended)));
  ASSERT_EQ(header.GetFileInfoCount(), 2u);
  EXPECT_EQ(header.GetFileInfo(1).size, kReferenceSize1);
}

TEST(E2PromHeaderTest, WritesOfTheWrongFileCountOrTooLargeFilesBuildNoStreams) {
  // The sizes sit around the limits. In version 2, 64 + 16000 + 264 = 16328 ends right where the
  // extended header begins, and 265 overlaps it. In version 1, 32 + 16352 = 16384 fills the
  // storage, and 16353 runs past it.
  struct Case {
    const char* what;
    std::uint8_t version;
    std::vector<std::uint32_t> sizes;
    std::size_t storage;
    bool built;
  } const cases[] = {
      {"version 1 with two files", 1, {10, 10}, 16384, false},
      {"version 2 with one file", 2, {10}, 16384, false},
      {"version 2 ending at the extended header", 2, {16000, 16328 - 64 - 16000}, 16384, true},
      {"version 2 one byte into the extended header", 2, {16000, 16328 - 64 - 16000 + 1}, 16384, false},
      {"version 1 ending at the storage's end", 1, {16384 - 32}, 16384, true},
      {"version 1 one byte beyond", 1, {16384 - 31}, 16384, false},
      {"version 3", 3, {10}, 16384, false},
  };
  for (const Case& c : cases) {
    E2PromHeader header;
    header.SetVersion(c.version);
    for (std::size_t i = 0; i < c.sizes.size(); ++i) header.SetFileInfo(i, c.sizes[i]);
    std::vector<E2PromBinStream> streams;
    EXPECT_EQ(header.BuildBinStreams(streams, c.storage), c.built) << c.what;
    EXPECT_EQ(streams.empty(), !c.built) << c.what;
  }
}

TEST(E2PromHeaderTest, AVersion1HeaderStreamZeroesBytes24To31) {
  E2PromHeader header;
  header.SetVersion(1);
  header.SetSerialNumber("1234");
  header.SetFileInfo(0, 0x0102);
  std::vector<E2PromBinStream> streams;
  ASSERT_TRUE(header.BuildBinStreams(streams, 16384));
  ASSERT_EQ(streams.size(), 1u);
  // Starting from zeros also checks that the four-character serial is padded with zeros, not
  // spaces. The size 0x0102 lands in bytes 14 and 15, the low end of the big-endian field.
  std::vector<std::uint8_t> expected(32, 0);
  std::memcpy(expected.data(), "VELMARIS-PXI", 12);
  expected[14] = 0x01;
  expected[15] = 0x02;
  std::memcpy(expected.data() + 16, "1234", 4);
  EXPECT_EQ(bytesOf(*streams[0].stream), expected);
}

}  // namespace
}  // namespace korva_test
