// The counter keyword table: its shape, its name lookup in and across the
// kinds, and the float lookup that finds the markers first.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "CntKeywordTable.h"

namespace {

TEST(CntKeywordTable, EndsWithTheFourMarkersAndTheEndRow) {
  const CodeNameRow* table = getCntKeywordTable();
  // The walk stops at the first null or empty name, so named ends as the index of the end row; the
  // row count is therefore one more than the number of named rows.
  int named = 0;
  while (table[named].name != nullptr && table[named].name[0] != '\0') ++named;
  EXPECT_EQ(named + 1, kCntKeywordRowCount);
  EXPECT_EQ(table[named].code, 0x7FFFF800u);
  const CodeNameRow markers[] = {
      {0x7FFFF800u, "PARAM_NOT_KNOWN"}, {0x7FFFFC00u, "PARAM_NOT_USED"}, {0x7FFFF400u, "Auto"}, {0x7FFFF200u, "Off"}};
  // The four markers sit directly before the end row. propertyMarkerCodeOf starts its search five
  // rows from the end and relies on this placing.
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(table[named - 4 + i].code, markers[i].code);
    EXPECT_EQ(std::string(table[named - 4 + i].name), markers[i].name);
  }
  int sources = 0;
  // The upper half of a code is its kind: 0x0002002C >> 16 is 2, a source row.
  for (int i = 0; i < named; ++i) sources += (table[i].code >> 16) == 2 ? 1 : 0;
  EXPECT_EQ(sources, 41);
}

struct CntKeywordCase {
  const char* name;
  uint32_t kind;
  uint32_t expected;
};

TEST(CntKeywordTable, LooksNamesUpInTheirKindOrInEveryKind) {
  // A hit in a kind answers only the low half of the code: "Input_AI1" is stored as 0x0002002B and
  // answers 43. A marker answers its whole code in whatever kind it is asked for.
  const CntKeywordCase cases[] = {
      {"true", 0x30000, 1},
      {"False", 0x30000, 0},
      {"Period", 0x10000, 3},
      {"Period", 0x130000, 0},
      {"Period", 0xFFFF0000, 3},  // the mode row comes first
      {"up/down", 0x10000, 7},
      {"Frequency", 0x10000, 0x7FFFF800},
      {"Frequency", 0x130000, 2},
      {"AUX", 0x20000, 10},
      {"AcqSync", 0x20000, 11},
      {"Input_AI1", 0x20000, 43},
      {"Input_AI3", 0x20000, 27},
      {"A_High and B_Low", 0x120000, 0x10},
      {"A_Low and B_High", 0x120000, 0x01},
      {"OnSignal", 0x70000, 3},
      {"Auto", 0x140000, 3},
      {"Auto", 0xFFFF0000, 3},  // the sub-channel input row before the marker
      {"Auto", 0x10000, 0x7FFFF400},
      {"Off", 0x160000, 0x7FFFF200},
      {"True", 0xFFFF0000, 1},
      {"PARAM_NOT_USED", 0x10000, 0x7FFFFC00},
      {"PARAM_NOT_USED", 0x170000, 0x7FFFFC00},
      {"PARAM_NOT_USED", 0xFFFF0000, 0x7FFFFC00},
      {"PARAM_NOT_KNOWN", 0x20000, 0x7FFFF800},
      {"Trig9", 0x20000, 0x7FFFF800},
      {"Trig9", 0xFFFF0000, 0x7FFFF800},
      {"", 0xFFFF0000, 0x7FFFF800},
  };
  for (const CntKeywordCase& c : cases) {
    EXPECT_EQ(lookupCntKeywordCode(c.name, c.kind), c.expected) << c.name << " in " << std::hex << c.kind;
  }
  EXPECT_EQ(lookupCntKeywordCode(nullptr, 0x10000), 0xFFFFFFFFu);
}

TEST(CntKeywordTable, TheFloatLookupFindsTheMarkersFirst) {
  // "Auto" answers its marker here, while lookupCntKeywordCode gives 3 for the same kind, as the
  // InputSub row stands earlier in the table. "True" is no marker and falls through to the full
  // table.
  const CntKeywordCase cases[] = {
      {"Auto", 0xFFFF0000, 0x7FFFF400}, {"auto", 0xFFFF0000, 0x7FFFF400},
      {"Off", 0xFFFF0000, 0x7FFFF200},  {"PARAM_NOT_USED", 0xFFFF0000, 0x7FFFFC00},
      {"True", 0xFFFF0000, 1},          {"PARAM_NOT_KNOWN", 0xFFFF0000, 0x7FFFF800},
      {"1000", 0xFFFF0000, 0x7FFFF800},
  };
  for (const CntKeywordCase& c : cases) EXPECT_EQ(lookupCntFloatKeywordCode(c.name, c.kind), c.expected) << c.name;
  // Zero stands for "no marker", for a null text as for an ordinary keyword.
  EXPECT_EQ(propertyMarkerCodeOf(nullptr), 0u);
  EXPECT_EQ(propertyMarkerCodeOf("Events"), 0u);
}

}  // namespace
