// The analog reference of the 5212 dACC and dSTG through the exports: a
// source of calibrated levels (BaseCal/IntRef 10, 5 and 1 V). A value that
// some level can give is accepted, reads back as that level and updates; a
// value below every level is refused by the setter, which changes nothing,
// so no update meets a value it cannot switch.
#include <string>

#include "boards_5212_entries.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

class ARef5212Levels : public Board5212Test, public ::testing::WithParamInterface<const char*> {};

TEST_P(ARef5212Levels, EveryAcceptedValueUpdatesAndTheOthersAreRefused) {
  ASSERT_NO_FATAL_FAILURE(openBoard(simulated5212(GetParam())));
  const struct Case {
    const char* value;
    int result;           // of the setter
    const char* readsAs;  // "Value" afterwards
    uint32_t levelCode;   // of the expander byte: (ID + 6) mod 8
  } cases[] = {
      {"10 V", 0, "10 V", 6},
      {"5 V", 0, "5 V", 7},
      {"1 V", 0, "1 V", 0},
      {"6 V", 0, "5 V", 7},
      {"5000 mV", 0, "5000 mV", 7},
      {"1.5 V", 0, "1 V", 0},
      {"12 V", 0, "10 V", 6},
      {"0 V", ERROR_AREF_VALUE_NOT_VALID, nullptr, 0},
      {"0.5 V", ERROR_AREF_VALUE_NOT_VALID, nullptr, 0},
      {"-5 V", ERROR_AREF_VALUE_NOT_VALID, nullptr, 0},
  };
  for (const char* mode : {"RefPosOutEn", "RefNegOutDis", "RefExtDiff"}) {
    ASSERT_EQ(setText("BoardId0/ARef0", "Mode", mode), 0) << mode;
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mode) + " " + c.value);
      const std::string before = getText("BoardId0/ARef0", "Value").text;
      EXPECT_EQ(setText("BoardId0/ARef0", "Value", c.value), c.result);
      if (c.result != 0) {
        EXPECT_EQ(getText("BoardId0/ARef0", "Value").text, before) << "a refused value changes nothing";
      } else {
        EXPECT_EQ(getText("BoardId0/ARef0", "Value").text, c.readsAs);
      }
      EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), 0);
      if (c.result == 0) {
        EXPECT_EQ(referenceByte() & 0x07u, c.levelCode);
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Boards, ARef5212Levels, ::testing::Values(kDaccModel, kDstgModel),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == kDaccModel ? "dACC" : "dSTG";
                         });

}  // namespace
}  // namespace korva_host
