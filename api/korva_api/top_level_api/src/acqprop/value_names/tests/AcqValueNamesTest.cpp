// The acquisition value-name table: its shape and the name and kind lookups.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "AcqValueNames.h"

namespace {

TEST(AcqValueNameTable, HoldsItsEntriesUpToTheEndEntry) {
  const CodeNameRow* table = getAcqValueNameTable();
  int named = 0;
  while (table[named].name != nullptr && table[named].name[0] != '\0') ++named;
  // The walk stops on the end entry without counting it, so 112 named rows plus that one give 113.
  // A row added to the table needs the constant raised with it.
  EXPECT_EQ(named + 1, kAcqValueNameCount);
  EXPECT_EQ(table[named].code, 0x7FFFF800u);
  EXPECT_EQ(getAcqValueNameTable(), table);

  int signalSources = 0;
  // Markers shift down to 0x7FFF, so they never count as kind 5.
  for (int i = 0; i < named; ++i) signalSources += (table[i].code >> 16) == 5 ? 1 : 0;
  EXPECT_EQ(signalSources, 76);
}

// The expected value is the low half of the code, except for a marker or the end code, which comes
// back whole.
struct AcqCodeCase {
  const char* name;
  uint32_t kind;
  uint32_t expected;
};

TEST(AcqValueNameTable, LooksNamesUpWithinTheirKind) {
  // "Off" shows the order rule: kind 0x60000 has no such word, so the marker 0x7FFFF200 answers,
  // while in 0xC0000 the kind's own entry stands before the marker and gives 0. The null name
  // yields 0xFFFFFFFF inside, whose upper half is not 0x7FFF, so it is cut to 0xFFFF.
  const AcqCodeCase cases[] = {
      {"Master", 0x10000, 1},
      {"Slave", 0x10000, 0},
      {"Timing", 0x10000, 3},
      {"False", 0x20000, 15},
      {"posedge", 0x20000, 1},
      {"False", 0x30000, 0},
      {"Master", 0x30000, 0x7FFFF800},
      {"IntSig0", 0x40000, 1},
      {"IntSig0", 0x50000, 0x10},
      {"TRIG_IN3", 0x50000, 0x4B},
      {"12.8MHz", 0x50000, 0x14},
      {"FreqOut1", 0x50000, 0x55},
      {"True", 0x60000, 1},
      {"Off", 0x60000, 0x7FFFF200},
      {"Off", 0xC0000, 0},
      {"Auto", 0xC0000, 1},
      {"Auto", 0xF0000, 3},
      {"System", 0x70000, 2},
      {"CodeB_TTL", 0x80000, 5},
      {"ExtSync01", 0xA0000, 0},
      {"PARAM_NOT_USED", 0x50000, 0x7FFFFC00},
      {"PARAM_NOT_USED", 0x90000, 0x7FFFFC00},
      {"GPS", 0x90000, 0x7FFFF800},
      {"Master", 0xFFFF0000, 1},
      {"PosEdge", 0xFFFF0000, 1},
      {"nonsense", 0xFFFF0000, 0x7FFFF800},
      {"", 0x10000, 0x7FFFF800},
      {nullptr, 0x10000, 0xFFFF},
  };
  for (const AcqCodeCase& c : cases) {
    EXPECT_EQ(getAcqValueCode(c.name, c.kind), c.expected)
        << (c.name ? c.name : "(null)") << " in kind " << std::hex << c.kind;
  }
}

TEST(AcqValueNameTable, LookupAnswersAsAWalkOfTheTable) {
  // Every name in other case, in every kind of the table and without a
  // kind, against the plain walk of the table.
  const CodeNameRow* table = getAcqValueNameTable();
  for (int i = 0; i < kAcqValueNameCount - 1; ++i) {
    std::string upper = table[i].name;
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int k = 0; k < kAcqValueNameCount; ++k) {
      // Slot 0 is given to the lookup without a kind; row 0's own kind, 0x10000, is still covered
      // by the rows after it.
      const uint32_t mask = k == 0 ? UNIT_NONE : (table[k].code & 0xFFFF0000u);
      const uint32_t walked = nameToCode(table[i].name, mask, table);
      // The same reduction getAcqValueCode makes: 0x0005004B becomes 0x4B, 0x7FFFF200 stays.
      const uint32_t expected = (walked & 0xFFFF0000u) == 0x7FFF0000u ? walked : (walked & 0xFFFFu);
      EXPECT_EQ(getAcqValueCode(upper.c_str(), mask), expected) << upper << " in kind " << std::hex << mask;
    }
  }
}

TEST(AcqValueNameTable, NamesCodesAsAWalkOfTheTable) {
  // Every code of the table, whole and as a value, with no kind, every kind
  // and a kind the table lacks, against the plain walk of the table; and
  // codes no entry has.
  const CodeNameRow* table = getAcqValueNameTable();
  std::vector<uint32_t> masks = {0, UNIT_NONE, 0x90000, UNIT_KIND_ANY};
  // 0x7FFF0001 lies in the marker range but has no row, so the marker lookup must come back empty
  // too.
  std::vector<uint32_t> codes = {0x1234, 0x7FFF0001, 0xFFFFFFFF};
  for (int i = 0; i < kAcqValueNameCount; ++i) {
    masks.push_back(table[i].code & 0xFFFF0000u);
    codes.push_back(table[i].code);
    // A bare value finds its row only once the mask is merged in: 0x4B with 0x50000 is 0x5004B,
    // "TRIG_IN3".
    codes.push_back(table[i].code & 0xFFFFu);
  }
  for (const uint32_t code : codes) {
    for (const uint32_t mask : masks) {
      EXPECT_STREQ(getAcqValueName(code, mask), codeToName(code, mask, table))
          << std::hex << code << " in kind " << mask;
    }
  }
  EXPECT_STREQ(getAcqValueName(0x000C0000, 0), "Off");  // its own "Off", the code whole
  EXPECT_STREQ(getAcqValueName(0, 0xC0000), "Off");
  EXPECT_STREQ(getAcqValueName(0x7FFFF200, 0x60000), "Off");  // the marker
  EXPECT_STREQ(getAcqValueName(3, 0xF0000), "Auto");
  // Here UNIT_NONE admits markers only, although several kinds have a value 1; in getAcqValueCode
  // the same mask admits every kind.
  EXPECT_STREQ(getAcqValueName(1, UNIT_NONE), "");
}

TEST(AcqValueNameTable, GivesTheKindOfARoutingElementName) {
  EXPECT_EQ(getRouteItemValueKind("Source"), 0x50000u);
  EXPECT_EQ(getRouteItemValueKind("source"), 0x50000u);
  for (const char* name : {"Inverted", "GlitchFilt", "Divider", "DivHigh", "Inverted_Input", "startsync"}) {
    EXPECT_EQ(getRouteItemValueKind(name), 0x60000u) << name;
  }
  // The whole name must match: ending in "Source" or beginning with "Inverted" is not enough.
  EXPECT_EQ(getRouteItemValueKind("TrigSource"), 0xFFFF0000u);
  EXPECT_EQ(getRouteItemValueKind("InvertedX"), 0xFFFF0000u);
  EXPECT_EQ(getRouteItemValueKind(nullptr), 0xFFFF0000u);
}

}  // namespace
