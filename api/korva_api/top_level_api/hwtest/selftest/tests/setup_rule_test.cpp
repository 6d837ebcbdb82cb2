// Setup rules: reading them from their elements, and running them on a
// board and channel through the string router over recording rows.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "HWChecksAITestSetupRule.h"
#include "KorvaBoardMgr.h"
#include "rule_tables.h"

namespace {

using selftest_rows::rows;
using Calls = std::vector<std::string>;

// Each test gets three boards, 0 to 2, so the board numbers used below must stay under 3. The
// boards are taken down afterwards, also when a test has failed.
class SetupRules : public ::testing::Test {
 protected:
  void SetUp() override {
    selftest_rows::buildRuleRows();
    selftest_rows::presentBoards(3);
    // Emptied last, so that the record holds only what the test's own rules write and read.
    rows() = {};
  }
  void TearDown() override { selftest_rows::releaseBoards(); }

  // The node returned points into the caller's document: it is valid only while that document
  // lives and is not loaded again. The load is checked with EXPECT because a fatal ASSERT cannot
  // be used in a function that returns a value.
  static pugi::xml_node element(pugi::xml_document& document, const char* text) {
    EXPECT_TRUE(document.load_string(text)) << text;
    return document.first_child();
  }
};

// The rules run on board 2 and channel 5. Only the plain AI rule puts the channel into its
// address; the other kinds use the board number alone. The two flags tell the caller what has to
// be updated: AI and AIAll rules raise the first, a reference rule the second, an acquisition rule
// neither.
TEST_F(SetupRules, TargetsByKindAndPath) {
  struct Case {
    HWChecksAITestSetupRule rule;
    const char* call;
    hwupdateneeded_tag flags;
  } cases[] = {
      {{kRuleAI, "", "lpfilter_type", "Bessel"}, "BoardID2/AI5:lpfilter_type=Bessel", {true, false}},
      {{kRuleAIAll, "", "InputType", "Short"}, "BoardID2/AIAll:InputType=Short", {true, false}},
      {{kRuleARef, "", "Mode", "RefPosOutEn"}, "BoardID2/ARef0:Mode=RefPosOutEn", {false, true}},
      {{kRuleAcqProp, "AcqProp", "SampleRate", "100000"}, "BoardID2/AcqProp:SampleRate=100000", {false, false}},
  };
  for (const Case& c : cases) {
    rows() = {};
    // A new object for each case, since a flag raised by one rule would otherwise hide that the
    // next one did not raise it.
    hwupdateneeded_tag flags;
    EXPECT_EQ(c.rule.executeRule(2, 5, flags), 0) << c.call;
    EXPECT_EQ(rows().calls, Calls{c.call});
    EXPECT_EQ(flags.aiUpdateNeeded, c.flags.aiUpdateNeeded) << c.call;
    EXPECT_EQ(flags.arefUpdateNeeded, c.flags.arefUpdateNeeded) << c.call;
  }
}

// The path goes below the target: the router knows nothing below a
// channel, and its answer is the rule's.
TEST_F(SetupRules, APathGoesBelowTheTarget) {
  hwupdateneeded_tag flags;
  // With the path the address becomes BoardID2/AI5/Filter, which no row serves, so nothing is
  // recorded. The update flag is raised even though the write fails, so it cannot be read as a
  // sign of success.
  EXPECT_EQ(HWChecksAITestSetupRule(kRuleAI, "Filter", "lpfilter_type", "Bessel").executeRule(2, 5, flags),
            ERR_TARGET_UNKNOWN);
  EXPECT_TRUE(rows().calls.empty());
  EXPECT_TRUE(flags.aiUpdateNeeded);
}

// The marker is found anywhere in the value, as the second text shows. Such a rule succeeds
// without a call, yet still raises the update flag of its kind.
TEST_F(SetupRules, AValueNamingNoParameterWritesNothing) {
  for (const char* value : {"PARAM_NOT_USED", "xPARAM_NOT_USEDy"}) {
    hwupdateneeded_tag flags;
    EXPECT_EQ(HWChecksAITestSetupRule(kRuleAI, "", "range", value).executeRule(0, 1, flags), 0);
    EXPECT_TRUE(flags.aiUpdateNeeded);
  }
  // The record is not emptied between the two values, so this one check covers both.
  EXPECT_TRUE(rows().calls.empty());
}

// A check rule reads the item and compares the text with case; an empty expected text accepts any
// reading. A writing rule is more lenient with the router's answer: the warning -100011 counts as
// success, an AIAll rule passes over an invalid input type, and a reference rule passes over a
// value too high or too low. Other errors come back unchanged, so the same input type error fails
// a rule for a single channel.
TEST_F(SetupRules, AnswersOfTheRouter) {
  struct Case {
    int type;
    bool check;
    const char* expected;  // of a check rule
    const char* current;
    int answer;
    int result;
  } cases[] = {
      {kRuleAI, true, "", "anything", 0, 0},
      {kRuleAI, true, "Calibration", "Calibration", 0, 0},
      {kRuleAI, true, "Calibration", "calibration", 0, ERR_AI_ITEM_NOT_VALID},
      {kRuleAI, true, "Calibration", "Calibration", -100011, -100011},  // a read's warning is the result
      {kRuleAI, false, "", "", -100011, 0},
      {kRuleAI, false, "", "", ERROR_AI_INPUTTYPE_NOT_VALID, ERROR_AI_INPUTTYPE_NOT_VALID},
      {kRuleAIAll, false, "", "", ERROR_AI_INPUTTYPE_NOT_VALID, 0},
      {kRuleARef, false, "", "", ERROR_AREF_VALUE_TO_HIGH, 0},
      {kRuleARef, false, "", "", ERROR_AREF_VALUE_TO_LOW, 0},
      {kRuleARef, false, "", "", ERR_AI_ITEM_NOT_VALID, ERR_AI_ITEM_NOT_VALID},
  };
  // Indexed by the rule's type, so the order must follow the values of the kRule constants. A text
  // that differs from what the rows build would leave the case unscripted, and the call would be
  // answered with 0.
  const char* key[] = {"", "", "BoardID1/AI3:Mode", "BoardID1/AIAll:Mode", "BoardID1/ARef0:Mode"};
  for (const Case& c : cases) {
    rows() = {};
    rows().answers[key[c.type]] = c.answer;
    rows().texts[key[c.type]] = c.current;
    HWChecksAITestSetupRule rule(c.type, "", "Mode", c.expected);
    // Turns the rule from a write into a check; the constructor takes no argument for it.
    rule.getSetting = c.check;
    hwupdateneeded_tag flags;
    EXPECT_EQ(rule.executeRule(1, 3, flags), c.result) << key[c.type] << " answering " << c.answer;
  }
  hwupdateneeded_tag flags;
  // A rule that was not filled in is refused as an internal error before either flag is touched.
  EXPECT_EQ(HWChecksAITestSetupRule().executeRule(1, 3, flags), ERR_INTERNAL_ERROR);
  EXPECT_FALSE(flags.aiUpdateNeeded || flags.arefUpdateNeeded);
}

// The reader returns 0 for a rule it takes and 2 for one it refuses. Element names are compared
// with case, so "setting" fails, while the Type 'ai' is accepted. Path and Item must both be
// present; Path may be empty for a channel or the reference. The element name decides between
// write and check, which is why the read-only acqclkchaininfo passes as GetSetting and fails as
// Setting.
TEST_F(SetupRules, ReadFromTheirElements) {
  struct Case {
    const char* text;
    int result;
    int type = 0;
    bool check = false;
  } cases[] = {
      {"<Setting Type='ai' Path='' Item='range'>10 V </Setting>", 0, kRuleAI, false},
      {"<GetSetting Type='AI' Path='' Item='Mode'>Calibration</GetSetting>", 0, kRuleAI, true},
      {"<Setting Type='AcqProp' Path='AcqProp' Item='SampleRate'>100000</Setting>", 0, kRuleAcqProp, false},
      {"<Setting Type='ARef' Path='' Item='Value'>7.5 V</Setting>", 0, kRuleARef, false},
      {"<setting Type='AI' Path='' Item='range'>10 V</setting>", 2},
      {"<Setting Type='CNT' Path='' Item='range'>10 V</Setting>", 2},
      {"<Setting Type='AI' Item='range'>10 V</Setting>", 2},
      {"<Setting Type='AI' Path=''>10 V</Setting>", 2},
      {"<Setting/>", 2},
      // What a rule may not reach: the board's own items, an AI item that
      // is none, one that starts a self test, a read-only acquisition item
      // written, the reference's other items.
      {"<Setting Type='AcqProp' Path='' Item='serialnumber'>1234</Setting>", 2},
      {"<Setting Type='AcqProp' Path='AcqProp' Item='serialnumber'>1234</Setting>", 2},
      {"<Setting Type='AI' Path='' Item='E2PromWrite'>1</Setting>", 2},
      {"<Setting Type='AI' Path='' Item='hardwarecheck'>factorytest</Setting>", 2},
      {"<Setting Type='AcqProp' Path='AcqProp' Item='acqclkchaininfo'>x</Setting>", 2},
      {"<GetSetting Type='AcqProp' Path='AcqProp' Item='acqclkchaininfo'/>", 0, kRuleAcqProp, true},
      {"<Setting Type='ARef' Path='' Item='Unit'>V</Setting>", 2},
  };
  for (const Case& c : cases) {
    pugi::xml_document document;
    HWChecksAITestSetupRule rule;
    EXPECT_EQ(readSetupRule(rule, element(document, c.text)), c.result) << c.text;
    if (c.result != 0) {
      // A refused element must not leave its type behind, or a partly read rule could be run later
      // as if it were complete.
      EXPECT_EQ(rule.type, 0) << c.text;
      continue;
    }
    EXPECT_EQ(rule.type, c.type) << c.text;
    EXPECT_EQ(rule.getSetting, c.check) << c.text;
  }
  pugi::xml_document document;
  HWChecksAITestSetupRule rule;
  // The value is put together from the text of nested elements as well: "10 ", "V" and a last
  // blank give "10 V " and, with the end trimmed, "10 V".
  ASSERT_EQ(readSetupRule(rule, element(document, "<Setting Type='AI' Path='' Item='range'>10 <b>V</b> </Setting>")),
            0);
  EXPECT_EQ(rule.value, "10 V");
  EXPECT_EQ(rule.item, "range");
  HWChecksAITestSetupRuleList list;
  // Item 'x' has no row, so the list stays as it was and the size below counts only the second
  // element. That one is taken although its value is empty.
  EXPECT_EQ(appendSetupRuleFromNode(element(document, "<Setting Type='AI' Path='' Item='x'/>"), list), 2);
  EXPECT_EQ(appendSetupRuleFromNode(element(document, "<Setting Type='AI' Path='' Item='Mode'/>"), list), 0);
  EXPECT_EQ(list.size(), 1u);
}

}  // namespace
