// The classic CAN frame record against words computed by hand from its
// layout.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "CanClassicRecord.h"

namespace {

std::uint32_t word(const std::array<std::uint8_t, 32>& r, int i) {
  return r[4 * i] | r[4 * i + 1] << 8 | r[4 * i + 2] << 16 | static_cast<std::uint32_t>(r[4 * i + 3]) << 24;
}

TEST(CanClassicRecord, PlacesIdentifierPortLengthTimeAndReversedData) {
  const std::uint8_t data[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  struct Case {
    can::ClassicRecordFrame frame;
    std::uint32_t w0, w1;
    std::uint8_t first, last;  // bytes at +12 and +12 + length - 1
  } cases[] = {
      {{0, 0x123, false, false, 2, data, 77}, 0x048C0000, 0x12000000, 2, 1},
      {{3, 0x12345678, true, false, 8, data, 0xFFFFFFFF}, 0x52345678, 0x88000000, 8, 1},
      {{1, 0x7FF, false, true, 0, nullptr, 0}, 0x3FFC0000, 0x20000000, 0, 0},
      {{2, 0x1, false, false, 12, data, 5}, 0x00040000, 0x48000000, 8, 1},  // long: the first 8
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frame.id);
    std::array<std::uint8_t, 32> r;
    r.fill(0xEE);
    ASSERT_TRUE(can::encodeClassicRecord(c.frame, r.data()));
    EXPECT_EQ(word(r, 0), c.w0);
    EXPECT_EQ(word(r, 1), c.w1);
    EXPECT_EQ(word(r, 2), c.frame.timeStamp);
    const std::uint32_t n = c.w1 >> 24 & 0xF;
    if (n) {
      EXPECT_EQ(r[12], c.first);
      EXPECT_EQ(r[12 + n - 1], c.last);
    }
    for (std::size_t i = 12 + n; i < 32; ++i) EXPECT_EQ(r[i], 0) << i;
  }
}

TEST(CanClassicRecord, RefusesAPortOutsideTheFourAndWritesNothing) {
  for (int port : {-1, 4}) {
    std::array<std::uint8_t, 32> r;
    r.fill(0xEE);
    EXPECT_FALSE(can::encodeClassicRecord({port, 1, false, false, 0, nullptr, 0}, r.data()));
    for (std::uint8_t b : r) EXPECT_EQ(b, 0xEE);
  }
}

}  // namespace
