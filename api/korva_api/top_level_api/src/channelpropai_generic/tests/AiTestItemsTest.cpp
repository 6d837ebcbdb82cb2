// The AI channel test items over recording services: what each setter
// starts with which arguments, what it refuses before starting anything,
// the results the getters pass on, and the offset compensation value.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "AiSelfTestExecutors.h"
#include "AiTestItems.h"
#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "OneAiBoard.h"
#include "PropBoard.h"
#include "korva_core/Seams.h"

namespace ai_test_items_test {

// Selector numbers in place of a board or channel index. The starters hand them on unexpanded,
// which is why they show up literally in the recorded calls.
constexpr int kAllBoards = 100010;
constexpr int kAllChannels = 100000;

// One log shared by the executors and the balance check seams, in call order. Tests clear it
// between cases, since each comparison is against the whole log.
std::vector<std::string> calls;
// The result of every recorded call. A test sets it to an unusual number to tell a result passed
// on from one the item made itself.
int answer = 0;

void record(const std::string& call) { calls.push_back(call); }
// The parenthesis stays open so that a caller can add a third argument. "HWCheck" + "(0,100000" +
// ",1" + ")" gives "HWCheck(0,100000,1)".
std::string args(int board, int channel) { return "(" + std::to_string(board) + "," + std::to_string(channel); }

// Each starter and result getter turns its arguments into one line of text and returns answer, so
// a test can check the choice of method, the arguments and the result together.
class RecordingExecutors final : public IfSelfTestAI {
 public:
  int performHWCheckAI(int b, int c, int s) override { return note("HWCheck" + args(b, c) + "," + std::to_string(s)); }
  int performHWCheckRangeAI(int b, int c, int s) override {
    return note("HWCheckRange" + args(b, c) + "," + std::to_string(s));
  }
  int performModeChecks(ModeCheckExecutor e, int b, int c) override {
    // Indexed by the value of ModeCheckExecutor, so the names must stay in the order of that
    // enumeration, and a new value needs a name here or the index runs past the array.
    const char* names[] = {"ModeChecks", "CompletionVoltage", "LineResistance"};
    return note(names[static_cast<int>(e)] + args(b, c));
  }
  int performSelfJustageAI(int b, int c) override { return note("SelfJustage" + args(b, c)); }
  int performThreeWireOffsetMeasurement(int b, int c) override { return note("ThreeWire" + args(b, c)); }
  int performOffsetCompensationMeasurement(int b, int c) override { return note("OffsetMeasurement" + args(b, c)); }
  int getThreeWireOffsetMeasurementResult(int b, int c, const std::string& k, std::string& out) override {
    // The text is written whatever answer holds, which lets a test see that a getter delivers it
    // even along with a nonzero result.
    out = "<ThreeWire/>";
    return note("ThreeWireResult" + args(b, c) + "," + k);
  }
  int getOffsetCompensationMeasurementResult(int b, int c, const std::string& k, std::string& out) override {
    out = "<Offset/>";
    return note("OffsetMeasurementResult" + args(b, c) + "," + k);
  }
  std::vector<RangeCheckCase> rangeCheckCases() override { return {}; }

 private:
  int note(const std::string& call) {
    record(call + ")");
    return answer;
  }
};

// Kept at namespace scope because the lambda that fills the seam captures nothing. SetUp makes a
// new object for each test and TearDown drops it.
std::shared_ptr<IfSelfTestAI> executors;

// A mode "Voltage" whose offset compensation is set in volts within ±1 V.
std::shared_ptr<Prop::Board> testBoard() {
  auto model = std::make_shared<Prop::Board>(0);
  model->addChannel(0, Prop::kChannelAI);
  model->addMode(0, Prop::kChannelAI, "Voltage");
  Prop::Property& p = model->findMode(0, Prop::kChannelAI, "Voltage")->properties.getOrCreate("OffsetCompensation");
  p.attributes.set("Unit", Prop::ValueVariant("V"));
  p.attributes.set("ProgMin", Prop::ValueVariant("-1"));
  p.attributes.set("ProgMax", Prop::ValueVariant("1"));
  return model;
}

// The text matters only to the result getters, where the channel's text arrives as the last
// argument of the recorded call.
TargetInfo segment(int number, const char* text = "") {
  TargetInfo info;
  info.nNo = number;
  info.text = text;
  return info;
}

// Serves TearDown and also the test that needs empty seams. A seam refilled in SetUp must be
// listed here, or its lambda outlives the test and answers in the next one.
void clearTestSeams() {
  korva_seams::selfTestAIExecutors.clear();
  korva_seams::performAmplifierBalanceCheck.clear();
  korva_seams::performSensorBalanceCheck.clear();
  korva_seams::cancelBalanceCheck.clear();
  korva_seams::getHardwareCheckResult.clear();
}

class AiTestItems : public ::testing::Test {
 protected:
  void SetUp() override {
    korva_ai_test::openOneAiBoard(testBoard());
    // Set after the board is opened, so that opening cannot overwrite it. Mode 1 is the single
    // mode testBoard() adds, and the offset compensation needs it to find its unit and limits.
    g_boardProps[0].AiChnProp[0].Mode = 1;
    calls.clear();
    answer = 0;
    executors = std::make_shared<RecordingExecutors>();
    korva_seams::selfTestAIExecutors.refill([](std::shared_ptr<IfSelfTestAI>& out) {
      out = executors;
      return 0;
    });
    korva_seams::performAmplifierBalanceCheck.refill([](int b, int c, int32_t ms) {
      record("Amplifier" + args(b, c) + "," + std::to_string(ms) + ")");
      return answer;
    });
    korva_seams::performSensorBalanceCheck.refill([](int b, int c, int32_t ms) {
      record("Sensor" + args(b, c) + "," + std::to_string(ms) + ")");
      return answer;
    });
    korva_seams::cancelBalanceCheck.refill([] {
      record("Cancel");
      return answer;
    });
  }
  void TearDown() override {
    // The seams go first, so none of them is left that could hand out the executors once they are
    // reset.
    clearTestSeams();
    executors.reset();
    korva_ai_test::closeOneAiBoard();
  }
};

TEST_F(AiTestItems, BalanceChecksTakeAWholeMillisecondDuration) {
  // The text is a number with a time unit, cut to whole milliseconds: "2 sec" gives 2000 and "1.5
  // ms" gives 1. "0.5 ms" is cut to 0 and refused like "0 sec". "3000000 sec" would be
  // 3,000,000,000 ms, more than the int32_t argument can hold. A null call means that nothing may
  // be started.
  const struct {
    const char* text;
    int result;
    const char* call;
  } cases[] = {
      {"2 sec", 514, "(0,3,2000)"},
      {"1.5 ms", 514, "(0,3,1)"},
      {"500ms", 514, "(0,3,500)"},
      {"5 V", ERR_INVALID_VALUE, nullptr},
      {"-1 sec", ERR_INVALID_VALUE, nullptr},
      {"0.5 ms", ERR_INVALID_VALUE, nullptr},
      {"0 sec", ERR_INVALID_VALUE, nullptr},
      {"3000000 sec", ERR_INVALID_VALUE, nullptr},
      {"nan sec", ERR_INVALID_VALUE, nullptr},
      {"2", ERR_INVALID_VALUE, nullptr},
      {"", ERR_INVALID_VALUE, nullptr},
  };
  // Nonzero, so an accepted duration must return the service's own result and not a plain 0.
  answer = 514;
  for (const auto& c : cases) {
    using Setter = int (*)(int, int, const char*);
    // Both setters go through the same table, as they read the duration alike and differ only in
    // the service they start.
    for (const auto& [setter, name] : {std::pair<Setter, const char*>{SetAmplifierOffsetTest_Str, "Amplifier"},
                                       std::pair<Setter, const char*>{SetSensorOffsetTest_Str, "Sensor"}}) {
      calls.clear();
      EXPECT_EQ(setter(0, 3, c.text), c.result) << name << " " << c.text;
      const std::vector<std::string> expected =
          c.call ? std::vector<std::string>{std::string(name) + c.call} : std::vector<std::string>{};
      EXPECT_EQ(calls, expected) << c.text;
    }
  }
  // A null pointer is answered like an empty text.
  EXPECT_EQ(SetAmplifierOffsetTest_Str(0, 3, nullptr), ERR_INVALID_VALUE);
}

TEST_F(AiTestItems, OnlyTheAllBoardsTargetCancelsTheBalanceCheck) {
  // The text needs only to begin with "cancel" in any case, and the channel plays no part: both
  // calls record the same "Cancel". With a single board the same word is refused and the service
  // is not called.
  EXPECT_EQ(SetSensorOffsetTest_Str(kAllBoards, kAllChannels, "Cancel"), ERR_NONE);
  EXPECT_EQ(SetAmplifierOffsetTest_Str(kAllBoards, 0, "CANCEL now"), ERR_NONE);
  EXPECT_EQ(calls, (std::vector<std::string>{"Cancel", "Cancel"}));
  calls.clear();
  EXPECT_EQ(SetSensorOffsetTest_Str(0, kAllChannels, "cancel"), ERR_NOT_SUPPORTED_FUNCTION);
  EXPECT_TRUE(calls.empty());
}

TEST_F(AiTestItems, HardwareChecksMapTheirTextToATest) {
  // The text is compared without regard to case and becomes the third argument. The plain check
  // takes an empty text as 1, the same as "StandardTest". The range check also starts 1 for an
  // empty text but refuses the word "standardtest", so the two setters cannot share one list of
  // words.
  const struct {
    int (*setter)(int, int, const char*);
    const char* text;
    int result;
    const char* call;
  } cases[] = {
      {SetChannelAIHardwareCheck_Str, "", 0, "HWCheck(0,100000,1)"},
      {SetChannelAIHardwareCheck_Str, "StandardTest", 0, "HWCheck(0,100000,1)"},
      {SetChannelAIHardwareCheck_Str, "factorytest", 0, "HWCheck(0,100000,2)"},
      {SetChannelAIHardwareCheck_Str, "excitationtest", 0, "HWCheck(0,100000,3)"},
      {SetChannelAIHardwareCheck_Str, "HSMULTI_IEPE_TEST", 0, "HWCheck(0,100000,4)"},
      {SetChannelAIHardwareCheck_Str, "fulltest", ERR_PARAM_INVALID, nullptr},
      {SetChannelAIHardwareCheck_Str, nullptr, ERR_PARAM_INVALID, nullptr},
      {SetChannelAIHardwareCheckRange_Str, "", 0, "HWCheckRange(0,100000,1)"},
      {SetChannelAIHardwareCheckRange_Str, "FactoryTest", 0, "HWCheckRange(0,100000,2)"},
      {SetChannelAIHardwareCheckRange_Str, "standardtest", ERR_PARAM_INVALID, nullptr},
      {SetChannelAIHardwareCheckRange_Str, nullptr, ERR_PARAM_INVALID, nullptr},
  };
  for (const auto& c : cases) {
    calls.clear();
    EXPECT_EQ(c.setter(0, kAllChannels, c.text), c.result) << (c.text ? c.text : "null");
    EXPECT_EQ(calls, c.call ? std::vector<std::string>{c.call} : std::vector<std::string>{});
  }
}

TEST_F(AiTestItems, StartersPassSelectorsAndResultsOnUnchanged) {
  // Neither 0 nor an error the items would make here, so getting it back proves that the result
  // was passed through.
  answer = 100003;
  const struct {
    int (*setter)(int, int, const char*);
    const char* call;
  } cases[] = {
      {SetChannelAIModeCheck_Str, "ModeChecks(100010,100001)"},
      {SetChannelAICompletionVoltageMeasurement_Str, "CompletionVoltage(100010,100001)"},
      {SetChannelAILineResitance_Str, "LineResistance(100010,100001)"},
      {SetChannelAISelfJustage_Str, "SelfJustage(100010,100001)"},
      {SetChannelAIThreeWireInternalLineResistance_Str, "ThreeWire(100010,100001)"},
      {SetChannelAIOffsetCompensationMeasurement_Str, "OffsetMeasurement(100010,100001)"},
  };
  for (const auto& c : cases) {
    calls.clear();
    // The text "ignored" appears in no recorded call: these starters take no notice of it.
    EXPECT_EQ(c.setter(kAllBoards, 100001, "ignored"), 100003) << c.call;
    EXPECT_EQ(calls, std::vector<std::string>{c.call});
  }
  std::string text;
  // The channel's text "AIAll" is passed on as the key, while the item name "x" is not. The result
  // 100003 does not keep the text from being delivered.
  EXPECT_EQ(GetChannelAIThreeWireInternalLineResistance_Str(segment(1), segment(2, "AIAll"), "x", text), 100003);
  EXPECT_EQ(text, "<ThreeWire/>");
  EXPECT_EQ(calls.back(), "ThreeWireResult(1,2,AIAll)");
}

TEST_F(AiTestItems, WithoutTheSelfTestObjectItsItemsAnswerInternalError) {
  // The seam is filled and returns 0 but yields a null object. This differs from an empty seam,
  // which is tested at the end with another error code.
  korva_seams::selfTestAIExecutors.refill([](std::shared_ptr<IfSelfTestAI>& out) {
    out.reset();
    return 0;
  });
  for (auto setter :
       {SetChannelAIModeCheck_Str, SetChannelAICompletionVoltageMeasurement_Str, SetChannelAILineResitance_Str,
        SetChannelAISelfJustage_Str, SetChannelAIThreeWireInternalLineResistance_Str,
        SetChannelAIOffsetCompensationMeasurement_Str, SetChannelAIOffsetCompensation_Str}) {
    // "3 mV" is a valid offset compensation, so the error of that setter comes from the null
    // object and not from its text.
    EXPECT_EQ(setter(0, 0, "3 mV"), ERR_INTERNAL_ERROR);
  }
  EXPECT_EQ(SetChannelAIHardwareCheck_Str(0, 0, ""), ERR_INTERNAL_ERROR);
  std::string text = "untouched";
  EXPECT_EQ(GetChannelAIOffsetCompensationMeasurement_Str(segment(0), segment(0), "x", text), ERR_INTERNAL_ERROR);
  EXPECT_EQ(text, "untouched");
  EXPECT_TRUE(calls.empty());
  // Services no part of the library provides yet.
  clearTestSeams();
  EXPECT_EQ(SetChannelAIModeCheck_Str(0, 0, ""), ERR_FUNCTION_NOT_IMPLEMENTED);
  // The duration is valid, so the answer comes from the empty seam and not from reading the text.
  EXPECT_EQ(SetAmplifierOffsetTest_Str(0, 0, "1 sec"), ERR_FUNCTION_NOT_IMPLEMENTED);
  EXPECT_EQ(GetChannelAIHardwareCheck_Str(segment(0), segment(0), "x", text), ERR_FUNCTION_NOT_IMPLEMENTED);
}

TEST_F(AiTestItems, TheOffsetCompensationIsAValueWithUnit) {
  // A reference into the live board record: what is written here is what the getter reads, and
  // what the setter stores is seen here at once.
  BOARD_AI_CHANNEL_PROP& stored = g_boardProps[0].AiChnProp[0];
  std::string text;
  // The number is kept in the scale of its own unit. -3 with unit 0x11003 reads as "-3 mV",
  // without conversion to volts. Without a unit only the number is written, and the marker pair
  // reads as PARAM_NOT_USED.
  const struct {
    VALUEUNIT field;
    const char* text;
  } reads[] = {
      {{0.0025f, 0x10000u}, "0.0025 V"},
      {{-3.0f, 0x11003u}, "-3 mV"},
      {{0.5f, UNIT_NONE}, "0.5"},
      {{2147482624.0f, UNIT_NONE_MARKER}, "PARAM_NOT_USED"},
  };
  for (const auto& c : reads) {
    stored.OffsetCompensation = c.field;
    EXPECT_EQ(GetChannelAIOffsetCompensation_Str(segment(0), segment(0), "OffsetCompensation", text), ERR_NONE);
    EXPECT_EQ(text, c.text);
  }
  // Starts from 0 V to show that the setter replaces the number and the unit together. "3 mV" is
  // 0.003 V, inside the limits of -1 to 1 V, yet it is stored as 3 with the millivolt code.
  stored.OffsetCompensation = {0.0f, 0x10000u};
  EXPECT_EQ(SetChannelAIOffsetCompensation_Str(0, 0, "3 mV"), ERR_NONE);
  EXPECT_EQ(stored.OffsetCompensation.Val, 3.0f);
  EXPECT_EQ(stored.OffsetCompensation.Unit, 0x11003u);
  EXPECT_EQ(g_boardProps[0].UpdateState.AiChannel[0].UpdateNeeded, 1);
  // A missing unit, text that is no number, an empty text and, below, a unit of another kind all
  // get the same code, and the stored 3 mV survives each of them.
  for (const char* refused : {"3", "abc", ""}) {
    EXPECT_EQ(SetChannelAIOffsetCompensation_Str(0, 0, refused), ERROR_AI_UNIT_NOT_VALID) << refused;
  }
  EXPECT_EQ(SetChannelAIOffsetCompensation_Str(0, 0, "3 A"), ERROR_AI_UNIT_NOT_VALID);
  EXPECT_EQ(stored.OffsetCompensation.Val, 3.0f);
  // The number and unit are valid in these calls, so the codes come from the board and channel
  // checks alone.
  EXPECT_EQ(SetChannelAIOffsetCompensation_Str(129, 0, "3 mV"), ERR_BOARD_NOT_FOUND);
  EXPECT_EQ(SetChannelAIOffsetCompensation_Str(0, 32, "3 mV"), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(GetChannelAIOffsetCompensation_Str(segment(0), segment(32), "x", text), ERR_AI_CHANNEL_NOT_VALID);
}

}  // namespace ai_test_items_test
