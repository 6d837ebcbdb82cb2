// The self-measurements' view of a simulated 4130 LV through the library
// started in-process: the input the simulator feeds a channel as its
// "InputType" and the analog reference select it, and setup rules read
// against the library's own property tables and run through its router.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "HWChecksAITestSetupRule.h"
#include "korva_core/Seams.h"
#include "simulated_library.h"

namespace {

class SelfTestOnA4130Lv : public korva_test::SimulatedLibraryFixture {
 protected:
  static void set(const std::string& target, const std::string& item, const std::string& value) {
    ASSERT_EQ(InternalSetParamStruct_str(target, item, value), 0) << target << " " << item << " " << value;
  }
  static SimAiInput inputOf(int channel) {
    SimAiInput input;
    input.level = -2.0;
    EXPECT_EQ(korva_seams::simAiConstantSignal(0, channel, input), 0);
    return input;
  }
};

TEST_F(SelfTestOnA4130Lv, TheSimulatorSeesTheSelectedInput) {
  set("BoardId0/AI3", "range", "10 V");
  set("BoardId0/Aref0", "Mode", "RefPosOutEn");
  set("BoardId0/Aref0", "Value", "7.5 V");
  EXPECT_EQ(inputOf(3).kind, SimAiInput::None);
  set("BoardId0/AI3", "InputType", "CalSource");
  SimAiInput input = inputOf(3);
  EXPECT_EQ(input.kind, SimAiInput::CalibrationSource);
  EXPECT_DOUBLE_EQ(input.level, 0.75);
  // A reference beyond the range reads full scale.
  set("BoardId0/AI3", "range", "5 V");
  EXPECT_DOUBLE_EQ(inputOf(3).level, 1.0);
  // A reference that does not drive its output gives nothing.
  set("BoardId0/Aref0", "Mode", "RefPosOutDis");
  input = inputOf(3);
  EXPECT_EQ(input.kind, SimAiInput::CalibrationSource);
  EXPECT_EQ(input.level, 0.0);
  set("BoardId0/AI2", "InputType", "Short");
  input = inputOf(2);
  EXPECT_EQ(input.kind, SimAiInput::Shorted);
  EXPECT_EQ(input.level, 0.0);
  SimAiInput untouched{SimAiInput::Shorted, 0.5};
  EXPECT_EQ(korva_seams::simAiConstantSignal(0, 32, untouched), 120012);
  EXPECT_EQ(untouched.level, 0.5);
}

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
  ASSERT_TRUE(document.load_string("<Setting Type='AI' Path='' Item='range'>5 V</Setting>"));
  HWChecksAITestSetupRule write;
  ASSERT_EQ(readSetupRule(write, document.first_child()), 0);
  hwupdateneeded_tag flags;
  EXPECT_EQ(write.executeRule(0, 1, flags), 0);
  EXPECT_TRUE(flags.aiUpdateNeeded);
  std::string range;
  ASSERT_EQ(InternalGetParamStruct_str("BoardId0/AI1", "range", range), 0);
  HWChecksAITestSetupRule check(kRuleAI, "", "range", range);
  check.getSetting = true;
  EXPECT_EQ(check.executeRule(0, 1, flags), 0);
  check.value = "10 V";
  EXPECT_EQ(check.executeRule(0, 1, flags), ERR_AI_ITEM_NOT_VALID);
}

}  // namespace
