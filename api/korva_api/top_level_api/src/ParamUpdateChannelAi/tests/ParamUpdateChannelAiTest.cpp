/*
 * Runs the AI update command and the two analog-output commands against a simulated board whose
 * updaters are replaced by recording or fixed-answer objects. Each test first names its updaters
 * in a board description, then sets channels, resolution and flags in the board record, and runs a
 * command. The results are checked in three places: the return code, the simulated registers and
 * the AI entry of the stored channel configuration. The calibration step is a refilled seam that
 * notes its arguments and returns a code the test can choose.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "ApiConfig.h"
#include "ApiErrorCodes.h"
#include "ParamUpdateChannelAi.h"
#include "RecordingAiUpdate.h"
#include "UpdateBoardFixture.h"
#include "paramupdateai.h"
#include "system_sim/InstallSystemSimulator.h"

namespace {

using update_test::RecordingAiUpdate;

// Counts its calls and returns a fixed code, so a test can tell a step whose result is dropped
// from a step that did not run.
class StreamDataEnAnswering : public paramupdateai::IfUpdateStreamDataEn {
 public:
  explicit StreamDataEnAnswering(int answer) : answer_(answer) {}
  int updateStreamDataEn() override {
    ++calls;
    return answer_;
  }
  int calls = 0;

 private:
  int answer_;
};

class AiUpdateCommandTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    // With the forced updates off, the UpdateNeeded flags of the record decide which channels the
    // pass handles.
    apiConfigState().forceUpdateChannel.fill(false);
    paramupdateai::registerUpdateAiBackends();
    sim::createSystemSimulator();
    // The lambda reads calDataAnswer at the time of the call, so a test can change the answer
    // after SetUp.
    korva_seams::SetCalData.refill([this](int board, int32_t selector) {
      scaled.push_back({board, selector});
      return calDataAnswer;
    });
    updater = std::make_shared<RecordingAiUpdate>(0);
    // Registering a type only makes its name available. A test selects it by putting the name into
    // the description it passes to describe().
    backendFactories().channelUpdateAI.registerType("AiUpdate_Recording", [this](int) { return updater; });
    streamDataEn = std::make_shared<StreamDataEnAnswering>(ERR_INTERNAL_ERROR);
    backendFactories().updateStreamDataEn.registerType("StreamDataEn_Failing", [this](int) { return streamDataEn; });
  }
  void TearDown() override {
    // The simulator was created after the base SetUp, so it is released before the base TearDown.
    sim::releaseSystemSimulator();
    UpdateBoardTest::TearDown();
  }
  static BoardChannelConfig::Entry aiEntry() { return rings().getChannelConfig().entries[0]; }

  std::shared_ptr<RecordingAiUpdate> updater;
  std::shared_ptr<StreamDataEnAnswering> streamDataEn;
  std::vector<std::pair<int, int32_t>> scaled;
  int calDataAnswer = 0;
};

TEST_F(AiUpdateCommandTest, UpdatesTheChannelsAndTheBoardWideRegisters) {
  describe(
      "<AiUpdateType>AiUpdate_Recording</AiUpdateType><AdcEnUpdateType>AdcEnUpdateAvalonOneReg</AdcEnUpdateType>"
      "<StreamDataEnUpdateType>StreamDataEn_Failing</StreamDataEnUpdateType>");
  identity().setFpgaType(FpgaType::Avalon);
  channels(4, {0, 2});
  record().SampleRateInfo[0].Resolution = 24;
  record().UpdateState.AiChannel[0].UpdateNeeded = 1;
  record().UpdateState.AiChannel[2].UpdateNeeded = 1;
  // A failing stream-data enable does not change the result.
  EXPECT_EQ(ParamUpdateChannelAI(0, 100000), 0);
  EXPECT_EQ(streamDataEn->calls, 1);
  EXPECT_EQ(updater->calls.size(), 7u);
  EXPECT_EQ(record().UpdateState.AiChannel[0].UpdateNeeded, 0);
  EXPECT_EQ(record().UpdateState.AiChannel[2].UpdateNeeded, 0);
  EXPECT_EQ(scaled, (std::vector<std::pair<int, int32_t>>{{0, 100000}}));
  // The used channels 0 and 2 give bits 0 and 4 of the enable register, 0x11.
  EXPECT_EQ(registers->values[0x8C], 0x11u);
  // Two used channels take one slot each, and 24 bits on this FPGA type make 3 bytes.
  EXPECT_EQ(aiEntry().count, 2);
  EXPECT_EQ(aiEntry().size, 3);
}

TEST_F(AiUpdateCommandTest, TheStepsResultsMerge) {
  describe("<AiUpdateType>AiUpdate_Recording</AiUpdateType><AdcEnUpdateType>AdcEnUpdateAvalonOneReg</AdcEnUpdateType>");
  channels(4, {0});
  // A negative code is a warning and comes back when nothing worse happens. In the second run the
  // refused write to 0x8C adds an error, which wins over the -3.
  calDataAnswer = -3;
  EXPECT_EQ(ParamUpdateChannelAI(0, 0), -3);
  registers->failWrites = {0x8C};
  EXPECT_EQ(ParamUpdateChannelAI(0, 0), ERR_INTERNAL_ERROR);
  // The channel configuration is stored all the same.
  EXPECT_EQ(aiEntry().count, 1);
}

TEST_F(AiUpdateCommandTest, AMissingAdcEnableUpdaterCountsOnlyOnBoardsWithAiChannels) {
  describe("<AiUpdateType>AiUpdate_Recording</AiUpdateType>");
  channels(4, {0});
  EXPECT_EQ(ParamUpdateChannelAI(0, 100000), ERR_INTERNAL_ERROR);
  // With no AI channels declared, the missing updater is no longer an error, and the stored entry
  // goes back to 0 slots.
  channels(0, {});
  EXPECT_EQ(ParamUpdateChannelAI(0, 100000), 0);
  EXPECT_EQ(aiEntry().count, 0);
}

TEST_F(AiUpdateCommandTest, TheChannelConfigurationFollowsTheFpgaAndTheResolution) {
  // Channels 0 and 3 of 4 are used. Only the 16-bit legacy row counts pairs and reaches 4 slots;
  // the others count the two channels. At 20 bits the size is 0 but the slots are still counted.
  const struct Case {
    FpgaType fpga;
    std::uint32_t resolution;
    std::uint32_t slots, size;
  } cases[] = {
      {FpgaType::Legacy, 16, 4, 2}, {FpgaType::Legacy, 24, 2, 4},    {FpgaType::Avalon, 24, 2, 3},
      {FpgaType::Avalon, 16, 2, 2}, {FpgaType::Lattice_1, 32, 2, 4}, {FpgaType::Avalon, 0x7FFFFC00u, 2, 2},
      {FpgaType::Avalon, 20, 2, 0},
  };
  channels(4, {0, 3});
  for (const Case& c : cases) {
    identity().setFpgaType(c.fpga);
    record().SampleRateInfo[0].Resolution = c.resolution;
    const AIChannelConfig config = makeAIChannelConfig(0);
    EXPECT_EQ(config.channelSlots, c.slots) << static_cast<int>(c.fpga) << " " << c.resolution;
    EXPECT_EQ(config.sampleSize, c.size) << static_cast<int>(c.fpga) << " " << c.resolution;
  }
  // Legacy pairs: an odd count's last channel pairs with nobody.
  identity().setFpgaType(FpgaType::Legacy);
  record().SampleRateInfo[0].Resolution = 16;
  channels(3, {2});
  EXPECT_EQ(makeAIChannelConfig(0).channelSlots, 2u);
}

// The views of an analog-output updater, each answering its own code.
class AnsweringAoViews final : public param_update_ao_pattern::IfUpdateAOPattern,
                               public paramupdateao_const_value::IfUpdateAoConstValue {
 public:
  // The answer depends on the argument, so the test also sees that the pattern number is passed
  // on. The separate code of updateConstValues shows that the two commands are not mixed up.
  int updateAOPatternMemory(int pattern) override { return pattern == 100000 ? -4242 : 4242; }
  int updateConstValues() override { return -4343; }
};

TEST_F(AiUpdateCommandTest, TheAnalogOutputCommandsReachTheViews) {
  describe("<AiUpdateType>AiUpdate_None</AiUpdateType>");
  EXPECT_EQ(ParamUpdateAOPattern(0, 100000), 0);
  EXPECT_EQ(ParamUpdateAOConstValue(0), 0);
  const auto views = std::make_shared<AnsweringAoViews>();
  // Both factories get the same name, because the one AiUpdateType key selects the pattern view
  // and the constant-value view.
  backendFactories().updateAOPattern.registerType("AiUpdate_AoViews", [views](int) { return views; });
  backendFactories().updateAoConstValue.registerType("AiUpdate_AoViews", [views](int) { return views; });
  describe("<AiUpdateType>AiUpdate_AoViews</AiUpdateType>");
  EXPECT_EQ(ParamUpdateAOPattern(0, 100000), -4242);
  EXPECT_EQ(ParamUpdateAOPattern(0, 1), 4242);
  EXPECT_EQ(ParamUpdateAOConstValue(0), -4343);
}

}  // namespace
