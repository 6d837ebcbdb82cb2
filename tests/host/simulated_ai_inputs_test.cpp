// The inputs a simulated 4130 LV channel reads instead of its periodic
// shape, as a host selects them through the exports: a shorted input reads
// 0, the calibration source the analog reference's output over the range
// (with the gain error the simulator can be told to show), and every other
// channel keeps its shape.
#include <cmath>
#include <string>

#include "acquired_channels.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr int kRate = 100000;
constexpr int32_t kBlockScans = 10000;
constexpr int kChannels = 8;
// The full scale of a 24-bit sample.
constexpr double kFullScale = 8388607.0;

class SimulatedAiInputs : public OpenSimulated4130Lv {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSimulated4130Lv::SetUp());
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", std::to_string(kRate)), 0);
    for (int c = 0; c < kChannels; ++c) {
      ASSERT_EQ(setText(channel(c), "Used", "True"), 0) << c;
      ASSERT_EQ(setText(channel(c), "range", "10 V"), 0) << c;
    }
    ASSERT_EQ(buildRingOfBoard0(kBlockScans, 16), 0);
  }
  static std::string channel(int c) { return "BoardId0/AI" + std::to_string(c); }
  static AcquiredChannels acquire() { return acquireChannels(kChannels, kRate, kBlockScans, 0.3); }
  // The channel read one value the whole acquisition.
  static void expectConstant(const AcquiredChannels& acquired, int c, int32_t value) {
    ASSERT_GT(acquired.stats[c].count, 0u) << "AI" << c;
    EXPECT_EQ(acquired.stats[c].min, value) << "AI" << c;
    EXPECT_EQ(acquired.stats[c].max, value) << "AI" << c;
  }
  // The channels that read no constant input keep their shapes: sines of
  // R / 100 and R / 40 Hz on AI0 and AI1, sawtooth and impulse trains on
  // AI4 to AI7.
  static void expectShapes(const AcquiredChannels& acquired) {
    const double sines[2] = {kRate / 100.0, kRate / 40.0};
    for (int c : {0, 1}) EXPECT_NEAR(korvaStatsFrequency(&acquired.stats[c], kRate), sines[c], 0.01 * sines[c]) << c;
    for (int c : {0, 1, 4, 5, 6, 7}) EXPECT_GT(acquired.stats[c].max, acquired.stats[c].min) << "AI" << c;
  }
};

TEST_F(SimulatedAiInputs, AShortedChannelReadsZero) {
  ASSERT_EQ(setText(channel(2), "InputType", "Short"), 0);
  api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 2);
  const AcquiredChannels acquired = acquire();
  EXPECT_GE(acquired.taken, kBlockScans);
  expectConstant(acquired, 2, 0);
  expectShapes(acquired);
  EXPECT_GT(acquired.stats[3].max, acquired.stats[3].min);
}

TEST_F(SimulatedAiInputs, TheCalibrationSourceReadsTheReferenceOverTheRange) {
  ASSERT_EQ(setText(channel(2), "InputType", "Short"), 0);
  ASSERT_EQ(setText(channel(2), "InputType", "DIFF"), 0);
  ASSERT_EQ(setText("BoardId0/Aref0", "Mode", "RefPosOutEn"), 0);
  ASSERT_EQ(setText("BoardId0/Aref0", "Value", "7.5 V"), 0);
  ASSERT_EQ(setText(channel(3), "InputType", "CalSource"), 0);
  api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 3);
  AcquiredChannels acquired = acquire();
  // 7.5 V of 10 V.
  expectConstant(acquired, 3, static_cast<int32_t>(std::lround(kFullScale * 0.75)));
  EXPECT_GT(acquired.stats[2].max, acquired.stats[2].min);
  expectShapes(acquired);

  // A gain error of 0.5 %: 0.75 x 1.005 of full scale.
  EXPECT_EQ(setText(kSystemSimBehaviour, "BoardId0/AI3", "<AI gain_deviation=\"0.5\"/>"), 0);
  api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 3);
  acquired = acquire();
  expectConstant(acquired, 3, static_cast<int32_t>(std::lround(kFullScale * 0.75 * 1.005)));
  expectShapes(acquired);
}

TEST_F(SimulatedAiInputs, TheSimulatorRefusesAChannelTheBoardLacks) {
  EXPECT_EQ(setText(kSystemSimBehaviour, "BoardId0/AI8", "<AI gain_deviation=\"0.5\"/>"), ERR_PARAM_INVALID);
  EXPECT_EQ(setText(kSystemSimBehaviour, "BoardId0/AI3", "<AI gain_deviation=\"half\"/>"), ERR_PARAM_INVALID);
  EXPECT_EQ(setText(kSystemSimBehaviour, "BoardId0/AIALL", "<AI gain_deviation=\"-0.5\"/>"), 0);
}

// The family's updater refuses a board with a shorted and a calibration
// input at once, as the hardware cannot have both.
TEST_F(SimulatedAiInputs, AShortedAndACalibrationInputTogetherAreRefused) {
  ASSERT_EQ(setText(channel(4), "InputType", "Short"), 0);
  ASSERT_EQ(setText(channel(3), "InputType", "CalSource"), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 3), ERROR_AI_INPUTTYPE_NOT_VALID);
}

}  // namespace
}  // namespace korva_host
