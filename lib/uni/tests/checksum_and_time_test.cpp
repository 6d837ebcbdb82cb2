// CRC check values, the leap-second offsets and the tick.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "uni/crc.h"
#include "uni/leap_seconds.h"
#include "uni/system_helpers.h"

namespace {

// Checks the CRC routines against known results, the TAI offset lookup against chosen times, the
// system's list and its own table, and the tick for a plausible step. The CRC tests share this
// text and pass its length as 9, so the terminating zero stays out of the sum.
constexpr char kCheckText[] = "123456789";

TEST(Crc, PublishedCheckValues) {
  std::uint16_t crc16 = 0;
  // The new value comes back both as the result and through the first argument, so both are
  // checked.
  EXPECT_EQ(uni::crc16Update(crc16, kCheckText, 9), 0xBB3D);
  EXPECT_EQ(crc16, 0xBB3D);

  std::uint32_t crc32 = 0xFFFFFFFFu;
  uni::crc32Update(crc32, kCheckText, 9);
  // The state starts at all ones and the routine leaves the final inversion to its caller, hence
  // the ~.
  EXPECT_EQ(~crc32, 0xCBF43926u);
}

TEST(Crc, ByteStepsMatchRangeAndEmptyRangeKeepsValue) {
  std::uint16_t crc16 = 0x1234;
  uni::crc16Update(crc16, kCheckText, 0);
  EXPECT_EQ(crc16, 0x1234);

  std::uint16_t stepped16 = 0;
  std::uint32_t stepped32 = 0xFFFFFFFFu;
  // Going through std::string drops the terminating zero; a loop over the array itself would feed
  // a tenth byte.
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
  // A change takes effect at its UTC second plus the new offset: k2017 + 37 gives 37, while one
  // second earlier still gives 36. Times before the first change, such as -1000, give 10.
  const Case cases[] = {
      {k2017 + 37, 37},     {k2017 + 36, 36},        {0, 10}, {-1000, 10}, {k1972July + 11, 11},
      {k1972July + 10, 10}, {k2017 + 100000000, 37},
  };
  for (const auto& c : cases) EXPECT_EQ(uni::leapSecondsForTai(c.tai), c.offset) << c.tai;
}

// The published list of the system's time zone data: every change, one
// second before and at the TAI second it takes effect.
TEST(LeapSeconds, AgreesWithThePublishedListOnBothSidesOfEveryChange) {
  std::ifstream list("/usr/share/zoneinfo/leap-seconds.list");
  if (!list) GTEST_SKIP() << "no /usr/share/zoneinfo/leap-seconds.list";
  constexpr std::int64_t kNtpToUnix = 2208988800;              // 1900-01-01 to 1970-01-01
  std::vector<std::pair<std::int64_t, std::int32_t>> changes;  // UTC second, TAI - UTC
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::int64_t ntp = 0;
    std::int32_t offset = 0;
    if (fields >> ntp >> offset) changes.emplace_back(ntp - kNtpToUnix, offset);
  }
  ASSERT_GE(changes.size(), 28u);
  // Starts at 1 because each change is also compared with the offset before it.
  for (std::size_t i = 1; i < changes.size(); ++i) {
    const auto [utc, offset] = changes[i];
    if (offset > 37) continue;  // beyond the library's list
    EXPECT_EQ(uni::leapSecondsForTai(utc + offset), offset) << utc;
    EXPECT_EQ(uni::leapSecondsForTai(utc + offset - 1), changes[i - 1].second) << utc;
  }
  // With nothing newer than 37 in the list, the last offset must still hold 100000000 seconds
  // later.
  if (changes.back().second <= 37) {
    EXPECT_EQ(uni::leapSecondsForTai(changes.back().first + changes.back().second + 100000000), changes.back().second);
  }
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
  // A predicate that accepts no entry yields the initial 10; one that accepts every entry yields
  // the last entry's 37, not the first's 10.
  EXPECT_EQ(uni::findLeapEntry(0, [](const uni::LeapSecondEntry&, std::int64_t) { return false; }), 10);
  EXPECT_EQ(uni::findLeapEntry(0, [](const uni::LeapSecondEntry&, std::int64_t) { return true; }), 37);
}

TEST(Tick, AdvancesInMilliseconds) {
  std::uint32_t start = uni::getTickMs();
  std::uint32_t later = uni::getTickMs();
  // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFFE to 3 is 5.
  EXPECT_LT(static_cast<std::uint32_t>(later - start), 10000u);
}

}  // namespace
