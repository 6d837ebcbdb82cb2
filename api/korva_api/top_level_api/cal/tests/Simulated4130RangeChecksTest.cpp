// The range checks on the described ranges of a simulated 4130 LV, reached
// through the string exports of the assembled library started in-process.
// The test puts the channel's record into the "Voltage" mode itself, so it
// can hold an input offset no export would store (the offset setter clamps
// to the limits). The described ranges themselves are met through the
// exports of the loaded library, in the host tests.
#include <gtest/gtest.h>

#include <string>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "simulated_library.h"

namespace {

constexpr std::uint32_t kVoltageMode = 1;
constexpr int kChannel = 3;

class Simulated4130Ranges : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    korva_test::SimulatedLibraryFixture::SetUp();
    if (HasFatalFailure()) return;
    record().Mode = kVoltageMode;
  }
  static BOARD_AI_CHANNEL_PROP& record() { return g_boardProps[0].AiChnProp[kChannel]; }
  static int setRange(const std::string& value) {
    std::string target = "BoardId0/AI" + std::to_string(kChannel);
    std::string item = "range";
    std::string text = value;
    return VeMaSetParamStruct_str(target.data(), item.data(), text.data());
  }
  static std::string range() {
    const std::string target = "BoardId0/AI" + std::to_string(kChannel);
    char text[128] = {};
    EXPECT_EQ(VeMaGetParamStruct_str(target.c_str(), "range", text, sizeof text), 0);
    return text;
  }
};

// The description gives no offset limits, so any input offset lies beyond
// them: the range is taken with the input-offset warning, and the stored
// input offset stays as it was (the clamped one only serves the total).
TEST_F(Simulated4130Ranges, AnInputOffsetBeyondItsLimitIsReported) {
  record().InputOffset = 1.0f;
  EXPECT_EQ(setRange("10 V"), WARNING_AI_RANGE_INPUT_OFFSET_ADJUSTED);
  EXPECT_EQ(range(), "10 V");
  EXPECT_EQ(record().InputOffset, 1.0f);

  record().InputOffset = 0.0f;
  EXPECT_EQ(setRange("20 V"), ERR_NONE);
  EXPECT_EQ(range(), "20 V");
}

}  // namespace
