// The UART keyword lookup: names by group, the group entries before the
// markers and the update-rate group 0x00 after them.
#include <gtest/gtest.h>

#include <string_view>

#include "UartKeywordTable.h"

namespace {

// Looks up keyword names under a context whose upper half is the group number and compares the
// code that comes back. A name counts only within its group: "Auto" gives 2 in 0xE0000, but
// 0x7FFFF400 in 0xD0000. A second test reads the table itself and pins its size by group and its
// last two rows.
struct UartKeywordCase {
  const char* name;
  uint32_t context;
  uint32_t code;
};

TEST(UartKeywordTable, NamesAreFoundInTheirGroupOnly) {
  const UartKeywordCase cases[] = {
      {"nmea", 0x10000, 2},
      {"Raw", 0x10000, 1},
      {"Raw", 0x20000, 0x7FFFF800},
      {"tc20", 0xA0000, 2},
      {"oem719_100", 0xA0000, 6},
      {"cc2_receiver", 0xA0000, 7},
      {"1 MHzcount", 0xB0000, 2},
      {"1 MHzCount", 0xB0000, 2},
      {"10 MHzcount", 0xB0000, 4},
      {"NoConfig", 0xC0000, 0xFFFF},
      {"Auto", 0xE0000, 2},
      {"Auto", 0xD0000, 0x7FFFF400},
      {"Glide", 0xD0000, 3},
      {"Doppler", 0xF0000, 2},
      {"Disabled", 0x40000, 0},
      {"Enabled", 0x90000, 1},
      {"NoConfig", 0x30000, 0xFFFF},
      {"NoConfig", 0, 0xFFFF},
      {"Auto", 0, 0x7FFFF400},
      {"5", 0, 0x7FFFF800},
      {"Enabled", 0, 0x7FFFF800},
      {"off", 0x20000, 0x7FFFF200},
      {"PARAM_NOT_USED", 0xA0000, 0x7FFFFC00},
      {"Auto", 0xFFFF0000, 2},
      {"Disabled", 0xFFFF0000, 1},
      {nullptr, 0x10000, 0x7FFFF800},
  };
  for (const UartKeywordCase& c : cases) {
    EXPECT_EQ(lookupUARTKeywordCode(c.name, c.context), c.code)
        << (c.name ? c.name : "(null)") << " in " << std::hex << c.context;
  }
}

TEST(UartKeywordTable, SevenSentenceSwitchGroupsAndTheEndEntry) {
  const CodeNameRow* table = getUARTKeywordTable();
  int switches = 0;
  // The end entry is left out of the count and checked on its own below.
  for (int i = 0; i + 1 < kUartKeywordCount; ++i) {
    const uint32_t group = table[i].code >> 16;
    if (group >= 3 && group <= 9) ++switches;
  }
  // Groups 3 to 9 are seven groups, and 21 rows make three for a group on average.
  EXPECT_EQ(switches, 21);
  EXPECT_EQ(table[kUartKeywordCount - 1].code, 0x7FFFF800u);
  EXPECT_EQ(std::string_view(table[kUartKeywordCount - 1].name), "");
  EXPECT_EQ(std::string_view(table[kUartKeywordCount - 2].name), "NoConfig");
}

}  // namespace
