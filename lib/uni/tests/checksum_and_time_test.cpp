// CRC check values, the leap-second offsets and the tick.
#include <gtest/gtest.h>

#include <cstring>

#include "uni/crc.h"
#include "uni/leap_seconds.h"
#include "uni/system_helpers.h"

namespace {

constexpr char kCheckText[] = "123456789";

TEST(Crc, PublishedCheckValues) {
  std::uint16_t crc16 = 0;
  EXPECT_EQ(uni::crc16Update(crc16, kCheckText, 9), 0xBB3D);
  EXPECT_EQ(crc16, 0xBB3D);

  std::uint32_t crc32 = 0xFFFFFFFFu;
  uni::crc32Update(crc32, kCheckText, 9);
  EXPECT_EQ(~crc32, 0xCBF43926u);
}

TEST(Crc, ByteStepsMatchRangeAndEmptyRangeKeepsValue) {
  std::uint16_t crc16 = 0x1234;
  uni::crc16Update(crc16, kCheckText, 0);
  EXPECT_EQ(crc16, 0x1234);

  std::uint16_t stepped16 = 0;
  std::uint32_t stepped32 = 0xFFFFFFFFu;
  for (char c : std::string(kCheckText)) {
    stepped16 = uni::crc16UpdateByte(stepped16, static_cast<std::uint8_t>(c));
    stepped32 = uni::crc32UpdateByte(stepped32, static_cast<std::uint8_t>(c));
  }
  EXPECT_EQ(stepped16, 0xBB3D);
  EXPECT_EQ(~stepped32, 0xCBF43926u);
}

TEST(LeapSeconds, OffsetAtTaiTimes) {
  constexpr std::int64_t k2017 = 1483228800;  // 2017-01-01T00:00:00Z
  constexpr std::int64_t k1972July = 78796800;
  struct Case {
    std::int64_t tai;
    std::int32_t offset;
  };
  const Case cases[] = {
      {k2017 + 37, 37},     {k2017 + 36, 36},        {0, 10}, {-1000, 10}, {k1972July + 11, 11},
      {k1972July + 10, 10}, {k2017 + 100000000, 37},
  };
  for (const auto& c : cases) EXPECT_EQ(uni::leapSecondsForTai(c.tai), c.offset) << c.tai;
}

TEST(LeapSeconds, TableIsAscendingFromTenToThirtySeven) {
  auto table = uni::leapSecondTable();
  ASSERT_EQ(table.size(), 28u);
  EXPECT_EQ(table.front().utcSeconds, 0);
  EXPECT_EQ(table.front().taiOffset, 10);
  EXPECT_EQ(table.back().taiOffset, 37);
  for (std::size_t i = 1; i < table.size(); ++i) {
    EXPECT_GT(table[i].utcSeconds, table[i - 1].utcSeconds);
    EXPECT_EQ(table[i].taiOffset, table[i - 1].taiOffset + 1);
  }
}

TEST(LeapSeconds, FindLeapEntryFallsBackToInitialOffset) {
  EXPECT_EQ(uni::findLeapEntry(0, [](const uni::LeapSecondEntry&, std::int64_t) { return false; }), 10);
  EXPECT_EQ(uni::findLeapEntry(0, [](const uni::LeapSecondEntry&, std::int64_t) { return true; }), 37);
}

TEST(Tick, AdvancesInMilliseconds) {
  std::uint32_t start = uni::getTickMs();
  std::uint32_t later = uni::getTickMs();
  EXPECT_LT(static_cast<std::uint32_t>(later - start), 10000u);
}

}  // namespace
