// The analog-reference output table: its shape and its name lookup.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

#include "ARefOutputTable.h"

namespace {

// Checks the analog-reference output table and the functions that search it by name, by code and
// by value. The first test walks the rows up to the empty name that ends the table; the others
// compare lookup results with case lists. An ordinary value is expected as its bare number, while
// a marker keeps its full 32-bit code.
TEST(ARefOutputTable, EndsWithTheFourMarkersAndTheEndRow) {
  const CodeNameRow* table = getARefOutputTable();
  int named = 0;
  while (table[named].name != nullptr && table[named].name[0] != '\0') ++named;
  // The end row has no name but counts as a row, hence the one added.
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

// "RefPos" is unknown in kind 0x10000 but found as 11 under the mask 0xFFFF0000, which admits any
// kind. Markers are found under a kind they do not belong to.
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

// Unit 0 is not symmetric: a name is found without its kind, but code 4 with unit 0 gives an empty
// text.
TEST(ARefOutputTable, NamesAndCodesConvertBothWays) {
  const struct {
    const char* name;
    int unit;
    int32_t code;
  } names[] = {
      {"RefNegOutDis", 0, 2},
      {"refnegoutdis", 0x00020000, 2},
      {"SE_SHORT_EVEN_REF_POS_ODD", 0x00020000, 14},
      {"RefNegOutDis", 0x00010000, 0x7FFFF800},
      {"NoSuchOutput", 0, 0x7FFFF800},
      {"Off", 0x00020000, 0x7FFFF200},
  };
  for (const auto& c : names) EXPECT_EQ(aRefOutputNameToCode(c.name, c.unit), c.code) << c.name;
  EXPECT_EQ(aRefOutputCodeToName(4, 0x00020000), "RefPosOutEn");
  EXPECT_EQ(aRefOutputCodeToName(0x7FFFFC00, 0x00020000), "PARAM_NOT_USED");
  EXPECT_EQ(aRefOutputCodeToName(9, 0x00020000), "");
  EXPECT_EQ(aRefOutputCodeToName(4, 0), "");
}

// A value is named only when it is whole: 4.0 gives "RefPosOutEn", 4.5 stays a number. Values
// outside the 32-bit range and non-finite ones must also fall through to the number text.
TEST(ARefOutputTable, ValuesPrintAsTheirNameOrAsNumbers) {
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float value;
    int unit;
    const char* text;
  } cases[] = {
      {1.0f, 0x00020000, "RefPosOutDis"},
      {4.0f, 0x00020000, "RefPosOutEn"},
      {4.5f, 0x00020000, "4.5"},
      {2.5f, 0x00020000, "2.5"},
      {1.0f, 0, "1"},
      {9.0f, 0x00020000, "9"},
      {2147482624.0f, 0x00020000, "PARAM_NOT_USED"},
      {1.0e20f, 0x00020000, "1E+20"},
      {-1.0e20f, 0x00020000, "-1E+20"},
      {inf, 0x00020000, "INF"},
      {-inf, 0x00020000, "-INF"},
      {std::numeric_limits<float>::quiet_NaN(), 0x00020000, "NAN"},
  };
  for (const auto& c : cases) EXPECT_EQ(aRefOutputValueToText(c.value, c.unit), c.text) << c.value;
}

}  // namespace
