// The board-counter keyword table: its shape, its own signal sources and
// its name lookups.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "BdCntKeywordTable.h"

namespace {

// Guards the layout the lookups rely on: four markers directly before the end row.
TEST(BdCntKeywordTable, EndsWithTheFourMarkersAndTheEndRow) {
  const CodeNameRow* table = getBdCntKeywordTable();
  int named = 0;
  while (table[named].name != nullptr && table[named].name[0] != '\0') ++named;
  // A row count set too high would leave null-named rows behind the end row, and this sum would
  // fall short.
  EXPECT_EQ(named + 1, kBdCntKeywordRowCount);
  EXPECT_EQ(table[named].code, 0x7FFFF800u);
  const char* markers[] = {"PARAM_NOT_KNOWN", "PARAM_NOT_USED", "Auto", "Off"};
  const uint32_t markerCodes[] = {0x7FFFF800u, 0x7FFFFC00u, 0x7FFFF400u, 0x7FFFF200u};
  for (int i = 0; i < 4; ++i) {
    // Indexes back from the end row, so new keyword rows do not disturb the check.
    EXPECT_EQ(table[named - 4 + i].code, markerCodes[i]);
    EXPECT_EQ(std::string(table[named - 4 + i].name), markers[i]);
  }
  int sources = 0;
  // The shift leaves the kind: 0x00022800 gives 2, while a marker gives 0x7FFF.
  for (int i = 0; i < named; ++i) sources += (table[i].code >> 16) == 2 ? 1 : 0;
  EXPECT_EQ(sources, 40);
}

// A kind of 0xFFFF0000 stands for every kind.
struct BdCntKeywordCase {
  const char* name;
  uint32_t kind;
  uint32_t expected;
};

// Expected values are the low 16 bits for a keyword, but the whole code for a marker.
TEST(BdCntKeywordTable, LooksNamesUpInTheirKindOrInEveryKind) {
  const BdCntKeywordCase cases[] = {
      {"Period", 0xFFFF0000, 3},
      {"Period", 0x10000, 3},
      {"TRIG0", 0x10000, 0x7FFFF800},
      {"trig0", 0x20000, 0xFF},
      {"TRIG1", 0x20000, 0x100},
      {"High", 0x20000, 0x0C},
      {"Low", 0x20000, 0xF0},
      {"FPGA_TEMP_SENSOR", 0x20000, 0x1F00},
      {"DI8", 0x20000, 0x2800},
      {"Input_A", 0x20000, 0x7FFFF800},
      {"true", 0x30000, 1},
      {"Auto", 0xFFFF0000, 3},
      {"Off", 0xFFFF0000, 0x7FFFF200},
      {"PARAM_NOT_USED", 0x120000, 0x7FFFFC00},
      {"PARAM_NOT_USED", 0xFFFF0000, 0x7FFFFC00},
      {"nothing", 0xFFFF0000, 0x7FFFF800},
  };
  for (const BdCntKeywordCase& c : cases) {
    EXPECT_EQ(lookupBdCntKeywordCode(c.name, c.kind), c.expected) << c.name << " in " << std::hex << c.kind;
  }
  // The same word gives 3 in the cases above; here the marker wins.
  EXPECT_EQ(lookupBdCntFloatKeywordCode("Auto", 0xFFFF0000), 0x7FFFF400u);
  EXPECT_EQ(lookupBdCntFloatKeywordCode("TRIG1", 0xFFFF0000), 0x100u);
}

}  // namespace
