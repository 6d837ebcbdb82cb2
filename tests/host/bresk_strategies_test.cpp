// The Bresk I/O module's other strategies through the exports: the
// discrete outputs DI8..DI11 (BAR1 0x40AC bits 8..11), the reference's
// calibration PWM (0x740 bits 0..19 from the EEPROM's points 1 V -> 1000
// and 2 V -> 2000) and the ADC enable word (0x8C).
#include <string>

#include "bresk_module.h"

namespace korva_host {
namespace {

// Each test opens the simulated board, applies text settings or commands through the exports and
// reads the resulting BAR1 word back. Text settings are followed by their update command before
// the register is checked.
constexpr uint32_t kOutputs = 0x40AC;
constexpr uint32_t kCalControl = 0x740;
constexpr uint32_t bit(int n) { return 1u << n; }

class BreskDiscrete : public BreskModule {
 protected:
  static int command(int id, int value) { return api().SetParam_i32(0, id, value); }
  // The ASSERT macros need a void function and only leave this helper, so callers wrap it in
  // ASSERT_NO_FATAL_FAILURE to stop the test as well. The update with 100000 addresses all lines
  // at once; zero or a negative code passes, a positive one fails.
  static void direction(int channel, const char* direction) {
    ASSERT_EQ(setText("BoardId0/Discret" + std::to_string(channel), "Direction", direction), 0) << channel;
    ASSERT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_DI, 100000), 0);
  }
};

TEST_F(BreskDiscrete, OnlyTheOutputsDriveTheirBits) {
  ASSERT_NO_FATAL_FAILURE(open());
  EXPECT_EQ(command(CMD_DISCRET_STATE_SET, 8), 0);
  EXPECT_EQ(command(CMD_DISCRET_STATE_SET, 9), 0);
  EXPECT_EQ(simulatedBar1Register(kOutputs), bit(8) | bit(9)) << "the other bits kept";
  EXPECT_EQ(command(CMD_DISCRET_STATE_SET, 3), ERROR_DI_DIRECTION_NOT_VALID) << "an input alone";
  ASSERT_NO_FATAL_FAILURE(direction(3, "inputoutput"));
  EXPECT_EQ(command(CMD_DISCRET_STATE_SET, 3), 0) << "a line without output stage";
  EXPECT_EQ(simulatedBar1Register(kOutputs), bit(8) | bit(9));
  EXPECT_EQ(command(CMD_DISCRET_STATE_CLEAR, 8), 0);
  EXPECT_EQ(simulatedBar1Register(kOutputs), bit(9));

  ASSERT_NO_FATAL_FAILURE(direction(9, "input"));
  EXPECT_EQ(command(CMD_DISCRET_STATE_CLEAR, 9), ERROR_DI_DIRECTION_NOT_VALID);
  EXPECT_EQ(simulatedBar1Register(kOutputs), bit(9)) << "written back as read";
  // The word goes from 0x200 to 0xF00: bits 8, 10 and 11 are set now, while bit 9 is still there
  // from before, its line being skipped as an input.
  EXPECT_EQ(command(CMD_DISCRET_STATE_SET, 100000), 0) << "inputs are skipped when all are set";
  EXPECT_EQ(simulatedBar1Register(kOutputs), bit(8) | bit(9) | bit(10) | bit(11));
  EXPECT_EQ(command(CMD_DISCRET_GROUP32_SET, 0x5), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(simulatedBar1Register(kOutputs), bit(8) | bit(9) | bit(10) | bit(11));
}

class BreskReference : public BreskModule {
 protected:
  // Without a value the earlier Value text stays as it was. The checks are EXPECT because ASSERT
  // cannot be used in a function that returns the update's result.
  static int reference(const char* mode, const char* value = nullptr) {
    EXPECT_EQ(setText("BoardId0/ARef0", "Mode", mode), 0);
    if (value) {
      EXPECT_EQ(setText("BoardId0/ARef0", "Value", value), 0) << value;
    }
    return api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 0);
  }
};

// The code on the line through the points, beyond them too; an exact
// point its own code.
TEST_F(BreskReference, RefPosWritesTheCodeOfItsVoltage) {
  ASSERT_NO_FATAL_FAILURE(open());
  const struct {
    const char* volts;
    // The slope is 1000 per volt, so 0.5 V, below the first point, gives 1000 - 0.5 * 1000 = 500.
    uint32_t code;
  } cases[] = {{"2.5 V", 2500}, {"0.5 V", 500}, {"1 V", 1000}, {"2 V", 2000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.volts);
    EXPECT_EQ(reference("RefPos", c.volts), 0);
    EXPECT_EQ(simulatedBar1Register(kCalControl) & 0xFFFFFu, c.code);
  }
}

TEST_F(BreskReference, DisableClearsTheCodeAndKeepsTheCalibrationShort) {
  ASSERT_NO_FATAL_FAILURE(open());
  // All channels must be on the calibration source, since a single one elsewhere would keep bit 20
  // clear.
  for (int channel = 0; channel < kBreskChannels; ++channel)
    set(channel, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "CalSource"}});
  ASSERT_EQ(update(), 0);
  EXPECT_EQ(reference("RefPos", "2.5 V"), 0);
  EXPECT_EQ(simulatedBar1Register(kCalControl), bit(20) | 2500u);
  // The register goes from 0x1009C4 to 0x100000.
  EXPECT_EQ(reference("Disable"), 0);
  EXPECT_EQ(simulatedBar1Register(kCalControl), bit(20));
}

TEST_F(BreskReference, OneCalibrationPointCannotMakeALine) {
  // The PWM codes of the base calibration, not the volts of the method.
  if (runWithEepromEdits({{"<ID1>2000</ID1>", ""}})) return;
  ASSERT_NO_FATAL_FAILURE(open());
  // Only the point 1 V -> 1000 is left, and even 1 V, which matches it exactly, is refused.
  for (const char* volts : {"1 V", "2.5 V"}) {
    EXPECT_EQ(reference("RefPos", volts), ERR_INTERNAL_ERROR) << volts;
    EXPECT_EQ(simulatedBar1Register(kCalControl) & 0xFFFFFu, 0u) << "nothing written";
  }
  stop();
  EXPECT_FALSE(linesWith(developerLog(), "Unable to interpolate CalPWM").empty());
}

// Two bits a used channel, 01 for the 24-bit samples.
TEST_F(BreskModule, TheAdcEnableWordFollowsTheUsedChannels) {
  ASSERT_NO_FATAL_FAILURE(open());
  for (int channel = 0; channel < kBreskChannels; ++channel)
    set(channel, {{"Used", channel == 0 || channel == 2 || channel == 7 ? "True" : "False"}});
  EXPECT_EQ(update(), 0);
  // Channel n has its pair at bits 2n and 2n + 1, so channels 0, 2 and 7 give 0x4011; the pairs of
  // unused channels stay 0.
  EXPECT_EQ(simulatedBar1Register(0x8C), bit(0) | bit(4) | bit(14));
}

}  // namespace
}  // namespace korva_host
