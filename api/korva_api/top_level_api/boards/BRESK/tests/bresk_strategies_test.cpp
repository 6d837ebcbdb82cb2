// The Bresk I/O modules' register work on a board whose BAR1 registers
// are recorded and can fail: the calibration short bit beside the
// calibration PWM, the discrete outputs, the reference PWM and the ADC
// enable word; a register that cannot be read is never written back.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "ApiErrorCodes.h"
#include "BreskModuleStrategies.h"
#include "ChannelUpdateAI_BRESK.h"
#include "ParamUpdateDi.h"
#include "UpdateBoardFixture.h"

namespace {

// Two updaters share this word: bits 0..19 hold the calibration PWM and bit 20 the calibration
// short, so each has to keep the other's part.
constexpr std::uint32_t kCalControl = 0x740;
// Bit n of this word drives discrete channel n.
constexpr std::uint32_t kOutputs = 0x40AC;
constexpr std::uint32_t kShort = 0, kCalSource = 1, kInput = 2, kExtRef = 33;

// Starts each test with eight analog channels, all in use; a test that needs another set calls
// channels() again.
class BreskRegisters : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    channels(8, {0, 1, 2, 3, 4, 5, 6, 7});
  }
  // Assigns the types from channel 0 upward; channels past the end of the list keep the type they
  // had.
  static void inputTypes(std::initializer_list<std::uint32_t> types) {
    std::uint32_t c = 0;
    for (std::uint32_t type : types) record().AiChnProp[c++].InputType = type;
  }
};

// One CalSource channel is enough to set the bit, and one Short or ExtRef channel is enough to
// block it. The third row shows that the Used byte does not matter here: channel 6 is unused, yet
// its ExtRef still blocks.
TEST_F(BreskRegisters, TheCalibrationShortNeedsCalSourceAndNoShortOrExtRef) {
  const struct Case {
    const char* name;
    std::vector<std::uint32_t> types;
    std::uint32_t unused;  // a channel not in use, 8 none
    bool bit;
  } cases[] = {
      {"all CalSource", {1, 1, 1, 1, 1, 1, 1, 1}, 8, true},
      {"one Short", {1, 1, 1, 0, 1, 1, 1, 1}, 8, false},
      {"one unused ExtRef", {1, 1, 1, 1, 1, 1, 33, 1}, 6, false},
      {"one CalSource among inputs", {2, 2, 1, 2, 2, 2, 2, 2}, 8, true},
      {"no CalSource", {2, 2, 2, 2, 2, 2, 2, 2}, 8, false},
  };
  paramupdateai::ChannelUpdateAI_BRESK updater(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every row rewrites all eight records, so no type or Used byte carries over from the row
    // before.
    for (std::uint32_t i = 0; i < 8; ++i) {
      record().AiChnProp[i].InputType = c.types[i];
      record().AiChnProp[i].Used = i == c.unused ? 0 : 1;
    }
    // Bit 20 starts clear and bits 21..31 set, so a true row has to raise the bit itself and end
    // at 0x001ABCDE, while a false row ends at 0x000ABCDE.
    registers->values[kCalControl] = 0xFFEABCDE;
    EXPECT_EQ(updater.updateCalShortInput(), 0);
    EXPECT_EQ(registers->values[kCalControl], 0x000ABCDEu | (c.bit ? 1u << 20 : 0u))
        << "bits 0..19 kept, 21..31 cleared";
  }
}

// The range bits by the first hardware range ID: an ID without a pattern,
// the failed lookup's -1 among them, takes the ID 0 pattern and is refused,
// and so is the excitation monitor outside ID 2. The other bits follow
// supply and input type whatever the range.
TEST_F(BreskRegisters, TheFrontEndByteRefusesRangesWithoutAPattern) {
  constexpr std::uint32_t kVolt = 0x10000, kMonitor = 11, kVoltage = 1, kHalfBridge = 7;
  // The expected byte is the range's pattern with the other bits added: 0x01 for a supply other
  // than 0 V, 0x02 for Short, CalSource or ExtRef, 0x20 for the half bridge. Range 5 with a 12 V
  // supply gives 0xC8 | 0x01 = 0xC9. In monitor mode the pattern is 0x10 whatever the range.
  const struct Case {
    std::uint32_t mode;
    std::int32_t range;
    std::uint32_t input;
    float supply;
    std::uint8_t byte;
    int result;
  } cases[] = {
      {kVoltage, 0, kInput, 0.0f, 0x44, 0},
      {kVoltage, 5, kInput, 12.0f, 0xC8 | 0x01, 0},
      {kVoltage, 3, kHalfBridge, 0.0f, 0x48 | 0x20, 0},
      {kVoltage, -1, kCalSource, 0.0f, 0x44 | 0x02, ERROR_AI_RANGE_NOT_VALID},
      {kVoltage, 6, kExtRef, 5.0f, 0x44 | 0x02 | 0x01, ERROR_AI_RANGE_NOT_VALID},
      {kMonitor, 2, kInput, 0.0f, 0x10, 0},
      {kMonitor, 3, kShort, 0.0f, 0x10 | 0x02, ERROR_AI_RANGE_NOT_VALID},
      {kMonitor, -1, kInput, 0.0f, 0x10, ERROR_AI_RANGE_NOT_VALID},
  };
  paramupdateai::ChannelUpdateAI_BRESK updater(0);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.mode << " " << c.range << " " << c.input);
    BOARD_AI_CHANNEL_PROP record;
    record.Used = 1;
    record.Mode = c.mode;
    record.RangeDefNode.Index = c.range;
    record.InputType = c.input;
    record.SensorSupply = VALUEUNIT{c.supply, kVolt};
    // Starting from all ones shows any bit that the updater leaves unwritten.
    std::uint8_t byte = 0xFF;
    EXPECT_EQ(updater.fillTCA6408(0, record, byte), c.result);
    // The byte is checked for refused ranges too, because the caller receives a complete byte
    // along with the error: range 6 with ExtRef and 5 V still yields 0x47.
    EXPECT_EQ(byte, c.byte);
  }
}

TEST_F(BreskRegisters, AFailedAccessOfTheCalibrationControlIsReported) {
  inputTypes({kCalSource, kInput, kShort, kExtRef});
  paramupdateai::ChannelUpdateAI_BRESK updater(0);
  registers->values[kCalControl] = 0x000ABCDE;
  registers->failReads = {kCalControl};
  EXPECT_EQ(updater.updateCalShortInput(), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(registers->written(kCalControl)) << "a guessed word would zero the calibration PWM";
  // Reads have to work again before the write is made to fail. Both failures answer the same code,
  // so a read that still failed would hide whether the write's result is reported.
  registers->failReads.clear();
  registers->failWrites = {kCalControl};
  EXPECT_EQ(updater.updateCalShortInput(), ERR_INTERNAL_ERROR);
}

TEST_F(BreskRegisters, TheReferencePwmKeepsTheCalibrationShortBit) {
  param_update_a_ref::UpdateARef_BRESK reference;
  registers->values[kCalControl] = 0xFFF12345;
  // The code is cut to its low 20 bits, 0xABCDE, and bit 20 comes from the register, where
  // 0xFFF12345 has it set.
  EXPECT_EQ(reference.setCalPwm(0, 0x1ABCDE), 0);
  EXPECT_EQ(registers->values[kCalControl], 0x001ABCDEu) << "bit 20 as it was, the code's bit 20 dropped";
  // The opposite case, with bit 20 clear in the register, shows that the bit is carried over and
  // not simply set.
  registers->values[kCalControl] = 0x00012345;
  EXPECT_EQ(reference.setCalPwm(0, 2500), 0);
  EXPECT_EQ(registers->values[kCalControl], 2500u);

  registers->failWrites = {kCalControl};
  EXPECT_EQ(reference.setCalPwm(0, 1000), ERR_INTERNAL_ERROR);
  registers->failWrites.clear();
  // The calls above have already recorded writes; without this the check for an empty record would
  // fail whatever the last call did.
  registers->writes.clear();
  registers->failReads = {kCalControl};
  EXPECT_EQ(reference.setCalPwm(0, 1000), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
}

// Only reference 0 is accepted, and mode 12 is refused even for it. Both refusals come before any
// register is written.
TEST_F(BreskRegisters, AReferenceOtherThanZeroOrAnotherModeIsRefused) {
  param_update_a_ref::UpdateARef_BRESK reference;
  EXPECT_EQ(reference.updateHardware(0, 1), ERR_AREF_CHANNEL_NOT_VALID);
  record().ARefChnProp.Mode = 12;
  EXPECT_EQ(reference.updateHardware(0, 0), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
}

// The channel count is checked first: 769 beyond it, 120012 for the
// channels beyond the module's eight filter channels; nothing written.
TEST_F(BreskRegisters, AnIirStageBeyondTheChannelsIsRefused) {
  const struct Case {
    std::uint32_t count;
    int channel, result;
  } cases[] = {{8, 8, ERR_INVALID_CHANNEL_NO}, {12, 8, ERR_AI_CHANNEL_NOT_VALID}, {12, 11, ERR_AI_CHANNEL_NOT_VALID}};
  for (const Case& c : cases) {
    // No channel is marked as used, so the refusals rest on the channel number and the count
    // alone.
    channels(c.count, {});
    paramupdateai::ChannelUpdateAI_BRESK updater(0);
    EXPECT_EQ(updater.updateAiKorvaIIR(c.channel, korva_iir::bypassedStageParams(), 0), c.result) << c.count;
  }
  EXPECT_TRUE(registers->writes.empty());
}

// Archetype 18 takes the family's discrete outputs and termination, not
// the stand-ins that answer 100011.
TEST_F(BreskRegisters, TheModulesArchetypeTakesTheFamilysOutputsAndTermination) {
  // Both factories choose by the archetype, so it has to be set before either is called.
  identity().setArchetype(18);
  EXPECT_NE(std::dynamic_pointer_cast<discret::DiscretBresk>(discret::createDiscretAccess(0)), nullptr);
  const auto termination = param_update_can::createUpdateCan(0);
  // A null or differently typed pointer ends the test here, before the call below dereferences it.
  ASSERT_NE(std::dynamic_pointer_cast<param_update_can::Bresk52XX>(termination), nullptr);
  EXPECT_EQ(termination->updateTermination(0, 0), 0);
}

// Twelve discrete channels: 0..7 are inputs (Direction 1) and 8..11 outputs (Direction 2), so the
// outputs occupy mask 0xF00.
class BreskDiscrete : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    record().FeatureInfo.Declared.Discret = 12;
    for (int i = 0; i < 12; ++i) record().DiChnProp[i].Direction = i >= 8 ? 2 : 1;
    // Bits 8..11 start at 0 among mixed neighbours, so a change to any bit outside the outputs
    // shows up in the comparison.
    registers->values[kOutputs] = 0xA5A5F0F0;
  }
  // Built with the fixture, before SetUp fills the records, so the directions have to be looked up
  // at each call and not kept from construction.
  discret::DiscretBresk outputs{0};
};

// Setting or clearing one output rewrites the whole word, so a failed read has to end the call,
// with force as well.
TEST_F(BreskDiscrete, AnOutputWordThatCannotBeReadIsNotWritten) {
  registers->failReads = {kOutputs};
  EXPECT_EQ(outputs.set(9), ERR_INTERNAL_ERROR);
  EXPECT_EQ(outputs.clear(100000, true), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty()) << "every output would be cleared";
  registers->failReads.clear();
  registers->failWrites = {kOutputs};
  EXPECT_EQ(outputs.set(9), ERR_INTERNAL_ERROR);
}

// Channel number 100000 addresses all channels. Inputs are passed over without an error, unlike an
// input addressed by its own number, and setting turns 0xA5A5F0F0 into 0xA5A5FFF0. A group write
// is answered as not implemented and leaves the word alone.
TEST_F(BreskDiscrete, AllChannelsSwitchTheOutputsAndSkipTheInputs) {
  EXPECT_EQ(outputs.clear(100000, false), 0);
  EXPECT_EQ(registers->values[kOutputs], 0xA5A5F0F0u & ~0xF00u);
  EXPECT_EQ(outputs.set(100000), 0);
  EXPECT_EQ(registers->values[kOutputs], 0xA5A5F0F0u | 0xF00u);
  EXPECT_EQ(outputs.setGroup(0, 0xFFFFFFFF), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(registers->values[kOutputs], 0xA5A5F0F0u | 0xF00u);
}

// The board reset clears every output with force, inputs included.
TEST_F(BreskDiscrete, ForceClearsAnOutputBitOfAnInput) {
  // Channel 9 becomes an input while its output bit is still set. Without force the call is
  // refused and the word stays; with force bit 9 goes, 0xF00 to 0xD00.
  record().DiChnProp[9].Direction = 1;
  registers->values[kOutputs] = 0xF00;
  EXPECT_EQ(outputs.clear(9, false), ERROR_DI_DIRECTION_NOT_VALID);
  EXPECT_EQ(registers->values[kOutputs], 0xF00u);
  EXPECT_EQ(outputs.clear(9, true), 0);
  EXPECT_EQ(registers->values[kOutputs], 0xD00u);
  EXPECT_EQ(outputs.clear(100000, true), 0);
  EXPECT_EQ(registers->values[kOutputs], 0u);
}

TEST_F(BreskRegisters, TheAdcEnableWordTakesTheLowSixteenBits) {
  // Channel n owns bits 2n and 2n+1, so channels 0, 2 and 7 give 0x4011 and eight channels fill
  // sixteen bits.
  channels(8, {0, 2, 7});
  record().SampleRateInfo[0].Resolution = 24;
  paramupdateai::UpdateAdcEnBreskUpdater adcEnable(0);
  EXPECT_EQ(adcEnable.updateAdcEn(), 0);
  // Two bits a used channel, 01 for 24-bit samples.
  EXPECT_EQ(registers->values[0x8C], (1u << 0) | (1u << 4) | (1u << 14));
  registers->failWrites = {0x8C};
  EXPECT_EQ(adcEnable.updateAdcEn(), ERR_INTERNAL_ERROR);
}

}  // namespace
