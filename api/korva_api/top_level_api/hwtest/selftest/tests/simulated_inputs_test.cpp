// The self-measurements' view of a simulated 4130 LV through the library
// started in-process: the input the simulator feeds a channel as its
// "InputType" and the analog reference select it, and setup rules read
// against the library's own property tables and run through its router.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BackgroundAverage.h"
#include "HWChecksAITestSetupRule.h"
#include "NumericDispatch.h"
#include "SelfMeasExecutor.h"
#include "korva_core/Seams.h"
#include "probe_executor.h"
#include "simulated_library.h"
#include "vmpxi_api_codes.h"

namespace {

class SelfTestOnA4130Lv : public korva_test::SimulatedLibraryFixture {
 protected:
  // A failed ASSERT leaves only this helper, not the test that called it, so the test goes on with
  // the old setting; target, item and value in the message tell which call it was.
  static void set(const std::string& target, const std::string& item, const std::string& value) {
    ASSERT_EQ(InternalSetParamStruct_str(target, item, value), 0) << target << " " << item << " " << value;
  }
  static SimAiInput inputOf(int channel) {
    SimAiInput input;
    // A level outside the 0 to 1 expected below, so a call that reports success without writing
    // the level is noticed.
    input.level = -2.0;
    EXPECT_EQ(korva_seams::simAiConstantSignal(0, channel, input), 0);
    return input;
  }
};

// The level is a fraction of the channel's range, so it depends on three settings together: the
// channel's input type, its range and the reference's mode and value. The steps build on each
// other and cannot be reordered.
TEST_F(SelfTestOnA4130Lv, TheSimulatorSeesTheSelectedInput) {
  set("BoardId0/AI3", "range", "10 V");
  set("BoardId0/Aref0", "Mode", "RefPosOutEn");
  set("BoardId0/Aref0", "Value", "7.5 V");
  // The reference already drives 7.5 V here, but the channel has not been switched to it, so the
  // simulator has no constant input to report.
  EXPECT_EQ(inputOf(3).kind, SimAiInput::None);
  set("BoardId0/AI3", "InputType", "CalSource");
  SimAiInput input = inputOf(3);
  EXPECT_EQ(input.kind, SimAiInput::CalibrationSource);
  // 7.5 V on a range of 10 V is 7.5 / 10 = 0.75.
  EXPECT_DOUBLE_EQ(input.level, 0.75);
  // A reference beyond the range reads full scale.
  set("BoardId0/AI3", "range", "5 V");
  // 7.5 V on 5 V would be 1.5; the level is held at 1.0.
  EXPECT_DOUBLE_EQ(inputOf(3).level, 1.0);
  // A reference that does not drive its output gives nothing.
  set("BoardId0/Aref0", "Mode", "RefPosOutDis");
  input = inputOf(3);
  // The kind follows the channel's own selection and stays; only the level drops to 0 when the
  // reference is switched off.
  EXPECT_EQ(input.kind, SimAiInput::CalibrationSource);
  EXPECT_EQ(input.level, 0.0);
  set("BoardId0/AI2", "InputType", "Short");
  input = inputOf(2);
  EXPECT_EQ(input.kind, SimAiInput::Shorted);
  EXPECT_EQ(input.level, 0.0);
  // Filled with values of its own, so that a refused call can be seen to leave the level at 0.5
  // instead of clearing it.
  SimAiInput untouched{SimAiInput::Shorted, 0.5};
  EXPECT_EQ(korva_seams::simAiConstantSignal(0, 32, untouched), 120012);
  EXPECT_EQ(untouched.level, 0.5);
}

// The path counts along with the item: SampleRate is taken with the path AcqProp and refused with
// an empty one, although the item itself exists. A refusal is the reader's 2, given before
// anything reaches the board.
TEST_F(SelfTestOnA4130Lv, RulesReachOnlyWhatAMeasurementSetsUp) {
  struct Case {
    const char* text;
    int result;
  } cases[] = {
      {"<Setting Type='AcqProp' Path='AcqProp' Item='SampleRate'>100000</Setting>", 0},
      {"<Setting Type='AI' Path='' Item='lpfilter_type'>Bessel</Setting>", 0},
      {"<Setting Type='ARef' Path='' Item='Mode'>RefPosOutEn</Setting>", 0},
      {"<Setting Type='AcqProp' Path='' Item='serialnumber'>123</Setting>", 2},
      {"<Setting Type='AcqProp' Path='' Item='SampleRate'>100000</Setting>", 2},
      {"<Setting Type='AI' Path='' Item='selfjustage'>1</Setting>", 2},
      {"<Setting Type='AI' Path='' Item='E2PromData'>1</Setting>", 2},
  };
  for (const Case& c : cases) {
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(c.text));
    HWChecksAITestSetupRule rule;
    EXPECT_EQ(readSetupRule(rule, document.first_child()), c.result) << c.text;
  }
  // A rule read, run on the board: the write and the check of its result.
  pugi::xml_document document;
  // Reloading the document invalidates nodes taken from it earlier, so the rule is read from it
  // only after this load.
  ASSERT_TRUE(document.load_string("<Setting Type='AI' Path='' Item='range'>5 V</Setting>"));
  HWChecksAITestSetupRule write;
  ASSERT_EQ(readSetupRule(write, document.first_child()), 0);
  hwupdateneeded_tag flags;
  EXPECT_EQ(write.executeRule(0, 1, flags), 0);
  EXPECT_TRUE(flags.aiUpdateNeeded);
  std::string range;
  // The range is read back through the router, and the check rule below expects that text. It
  // therefore holds for whatever spelling the library gives the range, which need not be the "5 V"
  // that was written.
  ASSERT_EQ(InternalGetParamStruct_str("BoardId0/AI1", "range", range), 0);
  HWChecksAITestSetupRule check(kRuleAI, "", "range", range);
  check.getSetting = true;
  EXPECT_EQ(check.executeRule(0, 1, flags), 0);
  // The same check with another value must fail; otherwise a check that only reads and does not
  // compare would pass unnoticed.
  check.value = "10 V";
  EXPECT_EQ(check.executeRule(0, 1, flags), ERR_AI_ITEM_NOT_VALID);
}

// A probe executor over the library's router: one Offset case on AI0 at
// 10 V, settling 100 ms and averaging 500 ms.

TEST_F(SelfTestOnA4130Lv, AProbeExecutorPreparesTheBoardAndItsFirstStep) {
  ProbeExecutor executor;
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<HardwareCheck Target='AI' Version='2'><Checkpoint Range='10' Unit='V'><Offset><Operation>Meas</Operation>"
      "<PreTime Unit='ms'>100</PreTime><MeasTime Unit='ms'>500</MeasTime><Limit Unit='mV'>5</Limit></Offset>"
      "</Checkpoint></HardwareCheck>"));
  ASSERT_EQ(executor.list.read(0, 0, document.first_child(), 2, {}), 0);
  ASSERT_EQ(executor.list.tests.size(), 1u);
  // This step prepares the board only. The test case stays pending, and it takes the later call
  // for the first measuring step to set it running.
  EXPECT_EQ(executor.setupAcquisition(executor.list, {0}, true), 0);
  EXPECT_EQ(executor.list.tests[0].state, kStatePending);
  std::string text;
  ASSERT_EQ(InternalGetParamStruct_str("BoardId0/AcqProp", "SampleRate", text), 0);
  EXPECT_EQ(text, "100000");
  ASSERT_EQ(InternalGetParamStruct_str("BoardId0/AcqProp", "OperationMode", text), 0);
  EXPECT_EQ(text, "Slave");
  std::int32_t value = 0;
  // Block size and count are read by numeric command, sample rate and mode by string, so the setup
  // is checked through both ways into the library.
  ASSERT_EQ(InternalGetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, &value), 0);
  EXPECT_EQ(value, 10000);
  ASSERT_EQ(InternalGetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, &value), 0);
  EXPECT_EQ(value, 50);

  // A reference to the state kept for board 0, not a copy, so what is cleared and set here is what
  // other users of that state see. The channels are emptied first, so the one found below must
  // come from this step.
  background::AvgDataAcq_tag& record = background::getBackgroundAvgState(0);
  record.channels.clear();
  record.admins.clear();
  record.callerFlag = true;
  // Has to be fetched before the step is set up, since the case is no longer pending afterwards.
  // With an empty result at(0) throws instead of passing an invalid leader on.
  HWChecksAITestTest* leader = executor.list.getPendingTestOfBoard(0, kOperationMeas).at(0);
  executor.setupnextMeasTest(executor.list, 0, leader, &record);
  EXPECT_EQ(executor.list.tests[0].state, kStateRunning);
  // The 4130 LV's calibration mode, as the balance checks use it.
  for (const auto& [item, expected] :
       {std::pair{"Mode", "Calibration"}, std::pair{"InputType", "Short"}, std::pair{"range", "10 V"}}) {
    ASSERT_EQ(InternalGetParamStruct_str("BoardId0/AI0", item, text), 0) << item;
    EXPECT_EQ(text, expected) << item;
  }
  background::BackGroundAvgState* state = nullptr;
  ASSERT_TRUE(record.findChannel(&state, "AI0"));
  // 500 ms at 100000 samples a second are 50000 samples.
  EXPECT_EQ(state->measurementNeeded, 50000u);
  // The 100 ms of the definition alone would be 10000 samples; the bound of 30000 shows that
  // further settling time is added to it.
  EXPECT_GE(state->settlingNeeded, 30000u);
  // Puts the shared state back to its defaults, so that later users of board 0 do not find this
  // test's channel.
  record = background::AvgDataAcq_tag{};
}

}  // namespace
