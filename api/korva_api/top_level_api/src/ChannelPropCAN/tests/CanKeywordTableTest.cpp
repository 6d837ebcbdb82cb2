// The CAN keyword lookup: names by group, case, markers and unknown words.
#include <gtest/gtest.h>

#include "CanKeywordTable.h"

namespace {

struct CanKeywordCase {
  const char* name;
  uint32_t context;
  uint32_t code;
};

TEST(CanKeywordTable, NamesAreFoundInTheirGroupOnly) {
  const CanKeywordCase cases[] = {
      {"HighSpeed", 0x10000, 0},
      {"highspeed", 0x50000, 0},
      {"FastMode", 0x10000, 0x7FFFF800},
      {"True", 0x20000, 1},
      {"TRUE", 0x90000, 1},
      {"True", 0x10000, 0x7FFFF800},
      {"10 MHzCount", 0x60000, 2},
      {"SampleCount", 0x60000, 1},
      {"SampleCount", 0x70000, 0x7FFFF800},
      {"OnPoll", 0xA0000, 1},
      {"OnPoll", 0x30000, 0x7FFFF800},
      {"Auto", 0x10000, 0x7FFFF400},
      {"off", 0x60000, 0x7FFFF200},
      {"PARAM_NOT_USED", 0x20000, 0x7FFFFC00},
      {"PARAM_NOT_KNOWN", 0x10000, 0x7FFFF800},
      {"OnPoll", 0xFFFF0000, 1},
      {"True", 0xFFFF0000, 1},
      {"500000", 0xFFFF0000, 0x7FFFF800},
      {"", 0xFFFF0000, 0x7FFFF800},
      {nullptr, 0x10000, 0x7FFFF800},
  };
  for (const CanKeywordCase& c : cases) {
    EXPECT_EQ(lookupCANKeywordCode(c.name, c.context), c.code)
        << (c.name ? c.name : "(null)") << " in " << std::hex << c.context;
  }
}

// Names of codes: a value in its group, a marker in every group, "" for a
// code no entry names; the CAN FD table answers row for row the same, from a
// table of its own.
TEST(CanKeywordTable, CodesAreNamedInTheirGroup) {
  const struct {
    uint32_t code;
    uint32_t context;
    const char* name;
  } cases[] = {
      {0, 0x10000, "HighSpeed"},
      {1, 0x10000, ""},
      {1, 0x90000, "True"},
      {1, 0xA0000, "OnPoll"},
      {2, 0x60000, "10 MHzCount"},
      {0x7FFFFC00, 0x30000, "PARAM_NOT_USED"},
      {0x7FFFF400, 0x10000, "Auto"},
      {0x7FFFF800, 0x20000, "PARAM_NOT_KNOWN"},
      {3, 0x20000, ""},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(lookupCANKeywordName(c.code, c.context), c.name) << std::hex << c.code << " in " << c.context;
    EXPECT_STREQ(lookupCANFDKeywordName(c.code, c.context), c.name) << std::hex << c.code << " in " << c.context;
  }
  EXPECT_NE(getCANFDKeywordTable(), getCANKeywordTable());
}

TEST(CanKeywordTable, EndsWithTheEndEntry) {
  const CodeNameRow& end = getCANKeywordTable()[kCanKeywordCount - 1];
  EXPECT_EQ(end.code, 0x7FFFF800u);
  EXPECT_STREQ(end.name, "");
}

}  // namespace
