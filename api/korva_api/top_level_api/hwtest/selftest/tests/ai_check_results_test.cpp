// The AI hardware checks' pieces that need no board: the result document
// of a channel's test cases, the temperature rule that relaxes the limits,
// the calculated gain error and the choice of the board that drains a
// synchronous run.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "HwTestFacet.h"
#include "KorvaBoardMgr.h"
#include "SelfTestAI.h"
#include "rule_tables.h"
#include "unit_codes.h"
#include "vmpxi_api_codes.h"

namespace {

constexpr std::uint32_t kV = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kPct = makeUnitCode(UNITKIND_PERCENTAGE, 0);

// Builds a case on board 0, channel 0 that counts as finished unless a state is given. The kind
// picks the units: a Gain case carries its limit and result in percent, an Offset case in voltage.
// The result stays at 0, so a test that needs another verdict sets the state itself.
HWChecksAITestTest makeCase(int kind, float range, const char* rangeText, int state = kStateTrue) {
  HWChecksAITestTest test(2, 0, 0);
  test.kind = kind;
  test.operation = kOperationMeas;
  test.setValue = {range, kV};
  test.setValueText = rangeText;
  test.state = state;
  test.Limit = kind == kHwGain ? VALUEUNIT{0.1f, kPct} : VALUEUNIT{2.0f, makeUnitCode(UNITKIND_VOLTAGE, -3)};
  test.resultValue = kind == kHwGain ? VALUEUNIT{0.0f, kPct} : VALUEUNIT{0.0f, kV};
  return test;
}

// Keeps document order and repeated names, so comparing with a list checks the order and number of
// the children as well as their presence.
std::vector<std::string> childNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (const pugi::xml_node child : node.children()) names.emplace_back(child.name());
  return names;
}

TEST(AICheckResultDocument, GroupsByRangeWithBothKindsShown) {
  std::vector<HWChecksAITestTest> cases = {makeCase(kHwGain, 10, "10V"), makeCase(kHwGain, 10, "10V"),
                                           makeCase(kHwOffset, 10, "10V"), makeCase(kHwOffset, 10, "10V"),
                                           makeCase(kHwGain, 1, "1V")};
  // One case over its limit among the four at 10 V must be enough to mark both its range group and
  // the whole check.
  cases[1].state = kStateOverLimit;
  std::vector<HWChecksAITestTest*> tests;
  // The pointers are taken once the vector is complete; adding a case afterwards could move the
  // elements and leave them dangling.
  for (auto& c : cases) tests.push_back(&c);
  // The cases carry channel 0 but the call passes 4, so the expected "AI4" shows that the target
  // comes from the argument.
  const auto doc = buildAICheckResultXML(0, 4, -1, tests, "31.25", "30.5");
  ASSERT_TRUE(doc);
  const pugi::xml_node check = doc->document_element();
  EXPECT_STREQ(check.attribute("Target").value(), "AI4");
  EXPECT_STREQ(check.attribute("Passed").value(), "OverLimit");
  EXPECT_STREQ(check.child_value("BaseBoardTemp"), "31.25");
  EXPECT_STREQ(check.child_value("ConPanelTemp"), "30.5");
  const pugi::xml_node id0 = check.child("ID0");
  EXPECT_STREQ(id0.attribute("Range").value(), "10V");
  EXPECT_STREQ(id0.attribute("Passed").value(), "OverLimit");
  EXPECT_EQ(childNames(id0), (std::vector<std::string>{"Gain", "Gain", "Offset", "Offset"}));
  EXPECT_STREQ(id0.child("Offset").attribute("RefValRaw").value(), "0 V");
  EXPECT_STREQ(id0.child("Gain").attribute("Limit").value(), "0.1 %");
  const pugi::xml_node id1 = check.child("ID1");
  EXPECT_STREQ(id1.attribute("Range").value(), "1V");
  // At 1 V there is a Gain case but no Offset case; the group still gets an Offset element, with
  // the text "NA" in place of results.
  EXPECT_EQ(childNames(id1), (std::vector<std::string>{"Gain", "Offset"}));
  EXPECT_STREQ(id1.child_value("Offset"), "NA");
  EXPECT_FALSE(check.child("ID2"));
}

TEST(AICheckResultDocument, UnfinishedCasesEndWithTheCallersCode) {
  const struct {
    int errorValue;
    const char* errorText;  // null: no "TestErrorCode"
  } cases[] = {{-1, nullptr}, {0, nullptr}, {WARNING_BACKGROUNDACQ_DAQ_STOP, "WARNING_BACKGROUNDACQ_DAQ_STOP"}};
  for (const auto& c : cases) {
    // Both unfinished states are covered. Building the document writes to the cases through the
    // pointers, which is why their states are checked afterwards.
    HWChecksAITestTest running = makeCase(kHwOffset, 10, "10V", kStateRunning);
    HWChecksAITestTest pending = makeCase(kHwGain, 10, "10V", kStatePending);
    const auto doc = buildAICheckResultXML(0, 0, c.errorValue, {&running, &pending}, "", "");
    ASSERT_TRUE(doc);
    EXPECT_EQ(running.state, kStateSetupError);
    EXPECT_EQ(pending.state, kStateSetupError);
    const pugi::xml_node group = doc->document_element().child("ID0");
    EXPECT_STREQ(group.attribute("Passed").value(), "SetupError");
    // A missing attribute converts to false and has an empty value, so the search below fails with
    // a message instead of crashing when the code is absent.
    const pugi::xml_attribute code = group.attribute("TestErrorCode");
    if (c.errorText)
      EXPECT_NE(std::string(code.value()).find(c.errorText), std::string::npos) << code.value();
    else
      EXPECT_FALSE(code) << c.errorValue;
  }
}

TEST(AICheckResultDocument, AChannelWithoutCasesReadsNA) {
  const auto doc = buildAICheckResultXML(0, 7, -1, {}, "False", "False");
  ASSERT_TRUE(doc);
  const pugi::xml_node check = doc->document_element();
  EXPECT_STREQ(check.attribute("Passed").value(), "NA");
  // Without cases no range group follows the four general entries.
  EXPECT_EQ(childNames(check), (std::vector<std::string>{"Date", "Time", "BaseBoardTemp", "ConPanelTemp"}));
}

TEST(AICheckTemperatures, OnlyTwoReadableTemperaturesTenApartRelaxTheLimits) {
  // The limit is inclusive and works in both directions: 31.25 and 11.25 are exactly 10 from
  // 21.25, while 31.24 is 9.99 away. These quarters are exact in binary, so rounding can't blur
  // the boundary. An unreadable text taken as 0 would be 21.25 or 25 degrees away and would
  // wrongly relax the limits.
  const struct {
    const char* base;
    const char* cal;
    bool relaxed;
  } cases[] = {
      {"31.25", "21.25", true},  {"31.24", "21.25", false}, {"11.25", "21.25", true},
      {"False", "21.25", false}, {"", "25.0", false},       {"24.8 ", "25.0", false},
  };
  for (const auto& c : cases) {
    SelfTestAI st;
    st.storeTemperature(2, "BaseTemp", c.base);
    st.storeTemperature(2, "CalTemp", c.cal);
    EXPECT_EQ(st.checkAiTestLimitUpdate(2), c.relaxed) << c.base << " / " << c.cal;
  }
  SelfTestAI st;
  EXPECT_EQ(st.readBaseTemp(0), "False");
  EXPECT_FALSE(st.checkAiTestLimitUpdate(0)) << "never read";
}

// A board of the board manager, without documents.
class AICheckOnABoard : public ::testing::Test {
 protected:
  void SetUp() override { selftest_rows::presentBoards(1); }
  void TearDown() override { selftest_rows::releaseBoards(); }
};

// An assumed calibration temperature would relax the limits of every
// board 10 degrees away from it.
TEST_F(AICheckOnABoard, WithoutBaseEepromNoCalibrationTemperatureIsAssumed) {
  SelfTestAI st;
  st.getBoardTemperatures(0);
  EXPECT_EQ(st.readCalTemp(0), "False");
  // Stored after the boards' temperatures were fetched, so that the fetch can't replace it. At
  // 40.0, an assumed calibration temperature of 30 or less would relax the limits and fail the
  // test.
  st.storeTemperature(0, "BaseTemp", "40.0");
  EXPECT_FALSE(st.checkAiTestLimitUpdate(0));
}

// The store holds 32 channels; the slots after them belong to the other
// checks of the set.
TEST_F(AICheckOnABoard, OfFortyChannelsOnlyTheFirstThirtyTwoAreStored) {
  auto properties = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(
      properties->load_string("<Board><BoardFeatures><AI><Channels>40</Channels></AI></BoardFeatures></Board>"));
  getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(properties);
  auto& facets = *getBoardMgr().part<BoardFacetAccess>(0);
  // One shared document marks all slots behind the channel results; comparing the pointers later
  // reveals a slot that was replaced, even by a document with equal content.
  const auto neighbour = std::make_shared<CheckDocument>();
  for (std::size_t slot = kAiCheckFirstSlot + kChannelResultSlots; slot < 128; ++slot)
    facets.getHWCheckResults().slots.at(slot) = neighbour;
  SelfTestAI st;
  // The last channel with a slot, the first without one and the last of the board. Written without
  // a bound, channel 32 would land in the first neighbouring slot.
  for (const int channel : {31, 32, 39}) {
    HWChecksAITestTest test = makeCase(kHwOffset, 10, "10V");
    test.channel = channel;
    st.testList.tests.push_back(test);
  }
  // Channels without a slot are passed over and don't make the call fail.
  EXPECT_EQ(st.storeChannelCheckResults(0, -1), 0);
  const auto& slots = facets.getHWCheckResults().slots;
  for (int channel = 0; channel < kChannelResultSlots; ++channel) {
    const auto stored = std::dynamic_pointer_cast<CheckDocument>(slots.at(kAiCheckFirstSlot + channel));
    ASSERT_TRUE(stored) << channel;
    const pugi::xml_node check = stored->document.document_element();
    EXPECT_EQ(check.attribute("Target").value(), "AI" + std::to_string(channel));
    // Each of the 32 channels gets a document, but a range group exists just for channel 31, the
    // one stored channel with a case.
    EXPECT_EQ(static_cast<bool>(check.child("ID0")), channel == 31) << channel;
  }
  for (std::size_t slot = kAiCheckFirstSlot + kChannelResultSlots; slot < 128; ++slot)
    EXPECT_EQ(slots.at(slot), neighbour) << slot;
}

TEST(AICheckCalculatedCases, TheGainErrorOfTwoValues) {
  // The entries are percentages: 1.0 becomes the factor 1.01, which both judged ranges share. The
  // 100 V range multiplies it by 1.02 from "A1_B1", the 50 V range by 0.995 from "A1_B2".
  const CalcValues given = {{"D0.02", 1.0}, {"A1_B1", 2.0}, {"A1_B2", -0.5}};
  const struct {
    float range;
    CalcValues values;
    int state;
    double percent;  // 1.01 x 1.02 - 1 and 1.01 x 0.995 - 1, by hand
  } cases[] = {
      {100.0f, given, kStateTrue, 0.0302}, {50.0f, given, kStateTrue, 0.00495}, {20.0f, given, kStateFalse, 0.0},
      {10.0f, given, kStateNA, 0.0},       {100.0f, {}, kStateNA, 0.0},
  };
  for (const auto& c : cases) {
    HWChecksAITestTest test = makeCase(kHwGain, c.range, "", kStatePending);
    test.operation = kOperationCalc;
    test.Limit = {1.0f, kPct};
    // The return value is 0 for every row, even without values; the verdict is found in the case's
    // state.
    EXPECT_EQ(evaluateCalcTest(test, c.values), 0);
    EXPECT_EQ(test.state, c.state) << c.range;
    if (c.state == kStateTrue) {
      EXPECT_NEAR(test.resultValue.Val, c.percent, 1e-6) << c.range;
      EXPECT_EQ(test.resultValue.Unit, kPct);
    }
  }
}

TEST_F(AICheckOnABoard, CalcCasesEndByTheBoardsArchetype) {
  const struct {
    int archetype;
    int result;
    int state;
  } cases[] = {{13, ERR_INTERNAL_ERROR, kStateSetupError}, {1, ERR_NONE, kStateNA}};
  for (const auto& c : cases) {
    // The fixture's board lasts through both rows, so each row sets its own archetype before the
    // calculation.
    getBoardMgr().part<BoardIdentity>(0)->setArchetype(c.archetype);
    SelfTestAI st;
    // Two pending cases show that the outcome reaches the whole list, not merely its first entry.
    for (int i = 0; i < 2; ++i) {
      HWChecksAITestTest test = makeCase(kHwGain, 100, "100V", kStatePending);
      test.operation = kOperationCalc;
      st.testList.tests.push_back(test);
    }
    EXPECT_EQ(st.performcalctests(0), c.result);
    // The 4130 LV offers no calculation values: nothing to judge.
    for (const HWChecksAITestTest& test : st.testList.tests) EXPECT_EQ(test.state, c.state) << c.archetype;
  }
}

TEST(AICheckDrain, TheFirstIdleBoardWithTestsDrainsTheOthers) {
  // The master is the first idle board that also has tests, and the remaining idle boards become
  // its slaves. With 0, 2 and 5 idle and tests on 2 and 5, board 0 is skipped as master, 2 is
  // chosen, and 0 and 5 are drained, although 5 has tests of its own.
  const struct {
    std::vector<int> idle, withTests;
    int master;
    std::vector<int> slaves;
  } cases[] = {
      {{0, 1}, {1}, 1, {0}},
      {{0, 1}, {0, 1}, 0, {1}},
      {{0, 2, 5}, {2, 5}, 2, {0, 5}},
      // Nothing to drain: no board stands in its own list.
      {{0, 1, 2}, {}, -1, {}},
  };
  for (const auto& c : cases) {
    // The list starts with a leftover entry, so the comparison also proves that the call replaces
    // old contents, including when no master is found.
    std::vector<int> slaves{99};
    EXPECT_EQ(chooseDrainingMaster(c.idle, c.withTests, slaves), c.master);
    EXPECT_EQ(slaves, c.slaves);
  }
}

}  // namespace
