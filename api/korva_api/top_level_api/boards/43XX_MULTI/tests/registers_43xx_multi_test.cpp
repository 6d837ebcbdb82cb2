// The 43XX_MULTI updaters on a board whose BAR1 registers are recorded: the
// calibration PWM that shares BAR1 0x140 with other functions, the IIR
// configuration of the board, the channels beyond the variant and the
// completion voltage of a stored check.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>

#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "BoardUpdaters43xxMulti.h"
#include "ChannelUpdateAI_HighSpeed_Multi.h"
#include "HardwareChecksCommon.h"
#include "HwTestFacet.h"
#include "KorvaBoardMgr.h"
#include "UpdateBoardFixture.h"

namespace {

// Adds nothing to the base fixture. The tests work on its recorded register map: values seeds and
// shows register contents, writes lists what was written, and offsets put in failReads or
// failWrites make that access fail.
class Multi43xxRegisterTest : public update_test::UpdateBoardTest {};

TEST_F(Multi43xxRegisterTest, TheCalibrationPwmKeepsTheRegistersOtherBits) {
  param_update_a_ref::KorvaHSMulti reference;
  registers->values[0x140] = 0xABC00000u | 0x12345u;
  // Only the low 20 bits of the register belong to the PWM value. 0x123456 is cut to 0x23456, so
  // its bit 20 does not leak into the foreign 0xABC above it.
  EXPECT_EQ(reference.setCalPwm(0, 0x123456), 0);
  EXPECT_EQ(registers->values[0x140], 0xABC23456u);
  // Without the register's value the other bits cannot be kept: no write.
  registers->writes.clear();
  registers->failReads.insert(0x140);
  EXPECT_EQ(reference.setCalPwm(0, 5), ERROR_REGISTER_READ_FAILED);
  EXPECT_TRUE(registers->writes.empty());
  // The read has to work again here, otherwise the call would stop at the read error and never
  // reach the write that is meant to fail.
  registers->failReads.clear();
  registers->failWrites.insert(0x140);
  EXPECT_EQ(reference.setCalPwm(0, 5), ERROR_REGISTER_WRITE_FAILED);
}

TEST_F(Multi43xxRegisterTest, TheReferenceRefusesOtherChannelsAndModes) {
  param_update_a_ref::KorvaHSMulti reference;
  EXPECT_EQ(reference.updateHardware(0, 1), ERR_AREF_CHANNEL_NOT_VALID);
  record().ARefChnProp.Mode = 12;  // "RefNeg"
  // Bit 20 lies just above the PWM field, so it must survive both the refused mode and the later
  // disable.
  registers->values[0x140] = 0x100000u;
  EXPECT_EQ(reference.updateHardware(0, 0), ERR_INTERNAL_ERROR);
  // Covers both refusals above, the wrong channel and the unsupported mode: neither may touch a
  // register before returning its error.
  EXPECT_TRUE(registers->writes.empty());
  record().ARefChnProp.Mode = 10;  // "Disable"
  EXPECT_EQ(reference.updateHardware(0, 0), 0);
  EXPECT_EQ(registers->values[0x140], 0x100000u);
}

TEST_F(Multi43xxRegisterTest, TheIirConfigurationNeedsFeatureBitNine) {
  registers->values[0x248] = 0x01010005;
  // 0x400 is bit 10 alone, so register 0x248 must be ignored although it already holds a plausible
  // value. The 4 sections expected below are the default, not the 5 in the low byte.
  record().TypeInfo.FeatureSet = 0x400;
  {
    paramupdateai::ChannelUpdateAI_HighSpeed_Multi updater(0);
    EXPECT_EQ(updater.initFromBoard(), 0);
    EXPECT_EQ(updater.iirConfiguration().stage0Sections, 4u) << "no configuration register without bit 9";
  }
  // 0x600 is bits 9 and 10, and now the same register value is taken over.
  record().TypeInfo.FeatureSet = 0x600;
  paramupdateai::ChannelUpdateAI_HighSpeed_Multi updater(0);
  EXPECT_EQ(updater.initFromBoard(), 0);
  EXPECT_EQ(updater.iirConfiguration().stage0Sections, 5u);
  EXPECT_EQ(updater.iirConfiguration().stage1Sections, 1u);
  EXPECT_EQ(updater.iirConfiguration().stage0Table, 0u);
  EXPECT_EQ(updater.iirConfiguration().stage1Table, 1u);
  registers->failReads.insert(0x248);
  // The zero makes a wrongly used read visible: it would turn the 5 sections into 0. The call
  // still returns 0, so a caller cannot tell from the result that the old configuration was kept.
  registers->values[0x248] = 0;
  EXPECT_EQ(updater.initFromBoard(), 0);
  EXPECT_EQ(updater.iirConfiguration().stage0Sections, 5u) << "a failed read keeps the configuration";
}

TEST_F(Multi43xxRegisterTest, AChannelBeyondTheVariantIsRefusedWithNothingWritten) {
  channels(4, {0, 1, 2, 3});
  record().TypeInfo.BaseVersion = 4;
  paramupdateai::ChannelUpdateAI_HighSpeed_Multi four(0);
  EXPECT_FALSE(four.eightChannel());
  // Channels 4 and 5 exist on the eight-channel variant only, -1 and 8 on neither.
  for (int channel : {4, 5, -1, 8}) EXPECT_EQ(four.updateChannel(channel), ERR_AI_CHANNEL_NOT_VALID) << channel;
  EXPECT_EQ(four.initCmod(4), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_TRUE(registers->writes.empty());
  record().TypeInfo.BaseVersion = 8;
  // A new updater is made after the version word changes, so the test does not depend on an
  // existing one noticing the change.
  paramupdateai::ChannelUpdateAI_HighSpeed_Multi eight(0);
  EXPECT_TRUE(eight.eightChannel());
  EXPECT_EQ(eight.updateChannel(8), ERR_AI_CHANNEL_NOT_VALID);
}

}  // namespace

namespace {

// The stored completion-voltage check of a channel, with one measurement.
void storeCompletionCheck(int channel, const char* target, const char* passed, const char* rawMeas) {
  auto check = std::make_shared<CheckDocument>();
  pugi::xml_node node = check->document.append_child("Check");
  // The target is given apart from the slot index, so a test can store a check that names another
  // channel.
  node.append_attribute("Target") = target;
  node.append_attribute("Type") = "Mode Check";
  pugi::xml_node device = node.append_child("ID0");
  device.append_attribute("Device") = "CompletionVoltage";
  device.append_attribute("Passed") = passed;
  device.append_child("CompletionVoltage").append_attribute("RawMeas") = rawMeas;
  setChannelResult(getBoardMgr().part<BoardFacetAccess>(0)->getCompletionVoltageResults(), channel, check);
}

TEST_F(Multi43xxRegisterTest, TheCompletionVoltageIsTheLastPassedMeasurementInVolts) {
  EXPECT_FALSE(paramupdateai::readCompletionVoltage(0, 1)) << "no check stored";
  storeCompletionCheck(1, "AI1", "True", "2500 mV");
  const std::optional<VALUEUNIT> measured = paramupdateai::readCompletionVoltage(0, 1);
  ASSERT_TRUE(measured);
  EXPECT_FLOAT_EQ(measured->Val, 2.5f);
  EXPECT_EQ(measured->Unit, 0x00010000u);
  // Each row breaks one condition: not passed, a target other than the channel read, a current
  // instead of a voltage, and text without a number. They replace the accepted check in the same
  // slot, so an empty result also shows that the earlier 2.5 V is not used any more.
  const struct {
    const char* target;
    const char* passed;
    const char* rawMeas;
  } refused[] = {{"AI1", "False", "2.5 V"}, {"AI2", "True", "2.5 V"}, {"AI1", "True", "3 mA"}, {"AI1", "True", "x"}};
  for (const auto& c : refused) {
    storeCompletionCheck(1, c.target, c.passed, c.rawMeas);
    EXPECT_FALSE(paramupdateai::readCompletionVoltage(0, 1)) << c.target << " " << c.passed << " " << c.rawMeas;
  }
}

}  // namespace
