// The AI value-name dictionary: its entries and the two lookups.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "AiValueNames.h"

namespace {

// Pins the size of the AI value-name dictionary and the answers of its two lookups. Both indices
// must have the same size, and repeated calls must return the same object. The case lists then
// convert names to numbers and codes to names under one kind, under any kind (0xFFFF0000) and with
// mask 0.
TEST(AiValueNames, HoldTwoHundredThreeEntriesWithUniqueCodes) {
  EXPECT_EQ(aiValueNames().codeToName.size(), 203u);
  EXPECT_EQ(aiValueNames().nameToCode.size(), 203u);
  EXPECT_EQ(&aiValueNames(), &aiValueNames());
  EXPECT_STREQ(getAIPropertyCodeName(0x7FFFF800, 0), "PARAM_NOT_KNOWN");
}

struct AiNameCase {
  const char* name;
  uint32_t kind;
  uint32_t expected;
};

// Shared names show the effect of the mask: "PATTERN2" is 5 in kind 0x800000 but 18 under any
// kind. With mask 0 "Butterworth" is not found, while markers still are.
TEST(AiValueNames, NamesGiveTheirNumberWithinTheKind) {
  const AiNameCase cases[] = {
      {"voltage", 0x10000, 1},
      {"VOLTAGE", 0xFFFF0000, 1},
      {"KAD2-ACC", 0x10000, 59},
      {"Temperature", 0x10000, 0x7FFFF800},
      {"Auto", 0x20000, 0x7FFFF400},
      {"Bessel", 0x60000, 0x7FFFF800},
      {"Butterworth", 0xFFFF0000, 1},
      {"TypeK", 0xB0000, 2},
      {"TypeK", 0x60000, 15},
      {"TypeK", 0xC0000, 4},
      {"TypeK", 0xFFFF0000, 15},
      {"PATTERN2", 0xFFFF0000, 18},
      {"PATTERN2", 0x800000, 5},
      {"Lowpass", 0x100000, 0},
      {"Manual", 0x900000, 2},
      {"True", 0x90000, 1},
      {"1M", 0xD0000, 2},
      {"Butterworth", 0, 0x7FFFF800},
      {"PARAM_NOT_USED", 0, 0x7FFFFC00},
      {"On", 0x60000, 0x7FFFF100},
      {"", 0xFFFF0000, 0x7FFFF800},
      {nullptr, 0x10000, 0x7FFFF800},
  };
  for (const AiNameCase& c : cases) {
    EXPECT_EQ(getAIPropertyCodeFromName(c.name, c.kind), c.expected)
        << (c.name ? c.name : "(null)") << " in kind " << std::hex << c.kind;
  }
}

TEST(AiValueNames, CodesGiveTheirNameWithinTheKind) {
  EXPECT_STREQ(getAIPropertyCodeName(1, 0x20000), "Butterworth");
  EXPECT_STREQ(getAIPropertyCodeName(3, 0x20000), "");
  EXPECT_STREQ(getAIPropertyCodeName(0x7FFFF400, 0xFFFF0000), "Auto");
  // 0x6000F is kind 0x60000 with number 15.
  EXPECT_STREQ(getAIPropertyCodeName(0x6000F, 0), "TypeK");
}

}  // namespace
