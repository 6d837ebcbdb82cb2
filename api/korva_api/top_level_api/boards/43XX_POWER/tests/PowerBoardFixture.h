// Board 0 with eight 43xx POWER or SUB channels on recorded BAR1
// registers: every channel's converter, phase, padding, IIR and low-pass
// marked not supported until a test sets them.
#pragma once
#include <cstdint>

#include "UpdateBoardFixture.h"

namespace power_test {

inline constexpr std::uint32_t kOn = 0x7FFFF100, kOff = 0x7FFFF200, kAuto = 0x7FFFF400, kNotSupported = 0x7FFFFC00;
inline constexpr float kOffValue = 2147480064.0f, kAutoValue = 2147480576.0f, kNotSupportedValue = 2147482624.0f;
inline constexpr std::uint32_t kNs = 0x71009, kMicroSeconds = 0x71006;

inline std::uint32_t lane(std::uint32_t value, int n) { return (value >> (8 * n)) & 0xFFu; }

class PowerUpdaterTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    channels(8, {0, 1, 2, 3, 4, 5, 6, 7});
    for (int c = 0; c < 8; ++c) {
      BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[c];
      ai.AdcMode = 0;
      ai.AdcMaxSampleRate = kNotSupported;
      ai.AdcPhaseCompensation = kNotSupportedValue;
      ai.ZeroPaddingMode = kNotSupported;
      ai.Upsampling = kOff;
      ai.IIRFilterVal = kOffValue;
      ai.LPFilterVal = kNotSupportedValue;
    }
  }
  static BOARD_AI_CHANNEL_PROP& ai(int channel) { return record().AiChnProp[channel]; }
  bool wrote(std::uint32_t offset) const { return registers->written(offset); }
  // The sample delay's inputs of the worked cases: ADC clock 10 MHz, IIR
  // bypassed, no padding.
  void delayBoard(int channel, float phaseNs) {
    rings().setAdcClockRate(10e6);
    rings().setRealSampleRate(0, 10000.0);
    record().SampleRateInfo[0].SampleRate = 10000.0f;
    ai(channel).AdcPhaseCompensation = phaseNs;
  }
};

}  // namespace power_test
