// The analog-reference output table: its shape and its name lookup.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ARefOutputTable.h"

namespace {

TEST(ARefOutputTable, EndsWithTheFourMarkersAndTheEndRow) {
  const CodeNameRow* table = getARefOutputTable();
  int named = 0;
  while (table[named].name != nullptr && table[named].name[0] != '\0') ++named;
  EXPECT_EQ(named + 1, kARefOutputRowCount);
  EXPECT_EQ(table[named].code, 0x7FFFF800u);
  const char* markers[] = {"PARAM_NOT_KNOWN", "PARAM_NOT_USED", "Auto", "Off"};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(std::string(table[named - 4 + i].name), markers[i]);
}

struct ARefKeywordCase {
  const char* name;
  uint32_t kind;
  uint32_t expected;
};

TEST(ARefOutputTable, LooksNamesUpInTheirKind) {
  const ARefKeywordCase cases[] = {
      {"refposouten", 0x20000, 4},      {"RefExtDiff", 0x20000, 8},
      {"Disable", 0x20000, 10},         {"SE_SHORT_ODD_REF_POS_EVEN", 0x20000, 15},
      {"RefPos", 0x10000, 0x7FFFF800},  {"RefPos", 0xFFFF0000, 11},
      {"Voltage", 0x20000, 0x7FFFF800}, {"PARAM_NOT_USED", 0x20000, 0x7FFFFC00},
      {"Auto", 0x20000, 0x7FFFF400},    {"PARAM_NOT_KNOWN", 0x20000, 0x7FFFF800},
  };
  for (const ARefKeywordCase& c : cases) {
    EXPECT_EQ(lookupARefKeywordCode(c.name, c.kind), c.expected) << c.name << " in " << std::hex << c.kind;
  }
  EXPECT_EQ(lookupARefKeywordCode(nullptr, 0x20000), 0x7FFFF800u);
}

}  // namespace
