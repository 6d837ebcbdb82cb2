// The digital keyword table: its shape and its name lookup.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "DiKeywordTable.h"

namespace {

TEST(DiKeywordTable, EndsWithTheFourMarkersAndTheEndRow) {
  const CodeNameRow* table = getDiKeywordTable();
  // Leaves named at the index of the end row, which is also the number of rows before it.
  int named = 0;
  while (table[named].name != nullptr && table[named].name[0] != '\0') ++named;
  // A row count larger than the list would leave zero-filled rows after the end row, and this
  // comparison would fail.
  EXPECT_EQ(named + 1, kDiKeywordRowCount);
  EXPECT_EQ(table[named].code, 0x7FFFF800u);
  EXPECT_EQ(std::string(table[named - 4].name), "PARAM_NOT_KNOWN");
  EXPECT_EQ(table[named - 1].code, 0x7FFFF200u);
  int sources = 0;
  // The shift leaves the kind alone; values 0 to 24 without 12 make 24 rows, and the markers shift
  // to 0x7FFF, so they don't count.
  for (int i = 0; i < named; ++i) sources += (table[i].code >> 16) == 8 ? 1 : 0;
  EXPECT_EQ(sources, 24);
}

struct DiKeywordCase {
  const char* name;
  uint32_t kind;
  uint32_t expected;
};

// The cases pin down that letter case is ignored ("do" finds "DO"), that markers match under any
// kind, and that a name from another kind, such as "Voltage", is unknown.
TEST(DiKeywordTable, LooksNamesUpInTheirKindOrInEveryKind) {
  const DiKeywordCase cases[] = {
      {"do", 0x10000, 2},
      {"CustomSignalOut", 0x10000, 27},
      {"CLK10", 0x10000, 26},
      {"CLK10", 0x80000, 19},
      {"CLK10", 0xFFFF0000, 26},
      {"input", 0x30000, 1},
      {"OUTPUT", 0x30000, 2},
      {"True", 0x20000, 1},
      {"True", 0x70000, 1},
      {"CodeB_DC", 0x50000, 0},
      {"IRIG_GEN", 0x80000, 21},
      {"IRIG_GEN", 0xFFFF0000, 0},  // the IRIG source row comes first
      {"CONV_CLK", 0x80000, 13},
      {"Voltage", 0x10000, 0x7FFFF800},
      {"Auto", 0x10000, 0x7FFFF400},
      {"PARAM_NOT_USED", 0x30000, 0x7FFFFC00},
      {"PARAM_NOT_USED", 0xFFFF0000, 0x7FFFFC00},
      {"nothing", 0xFFFF0000, 0x7FFFF800},
  };
  for (const DiKeywordCase& c : cases) {
    EXPECT_EQ(lookupDiKeywordCode(c.name, c.kind), c.expected) << c.name << " in " << std::hex << c.kind;
  }
}

}  // namespace
