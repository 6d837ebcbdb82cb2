// The mode checks' test map over recording rows and a calibration access
// double: which boards and channels get test cases, how each channel's
// excitation and range shape its check points, and the limits of a board
// whose temperature drifted.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <vector>

#include "BoardDocuments.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"
#include "ModeChecksAI.h"
#include "korva_core/Seams.h"
#include "rule_tables.h"
#include "unit_codes.h"

namespace {

using namespace selftest_units;
using selftest_rows::rows;

const std::string kTimes = "<Operation>Meas</Operation><PreTime Unit='ms'>1</PreTime><MeasTime Unit='ms'>2</MeasTime>";

std::string checkpoint(const char* value, const char* unit, const std::string& cases) {
  return std::string("<Checkpoint Excitation='") + value + "' Unit='" + unit + "'>" + cases + "</Checkpoint>";
}
std::string excitationCase(const char* kind, const char* absUnit) {
  return std::string("<") + kind + ">" + kTimes + "<Limit><LimitAbs Unit='" + absUnit +
         "'>5</LimitAbs><LimitRel Unit='%'>0.1</LimitRel></Limit></" + kind + ">";
}
const std::string kCompletionCase = "<CompletionVoltage>" + kTimes + "<Limit Unit='%'>1</Limit></CompletionVoltage>";

// A definition at 10 V with a Gain and an Offset, a voltage excitation
// check point and two current ones.
std::string definition(const std::string& version = "Version='2'") {
  return "<ModeCheck Target='AI' " + version + "><Checkpoint Range='10' Unit='V'><Gain>" + kTimes +
         "<Limit Unit='%'>0.5</Limit><Setting Type='ARef' Path='' Item='Value'>2.5 V</Setting></Gain><Offset>" +
         kTimes + "<Limit Unit='mV'>5</Limit></Offset></Checkpoint>" +
         checkpoint("5", "V", excitationCase("ExcitationVoltage", "mV")) +
         checkpoint("4", "mA", excitationCase("ExcitationCurrent", "mA")) +
         checkpoint("10", "mA", excitationCase("ExcitationCurrent", "mA")) + "</ModeCheck>";
}

class ModeCheckMap : public ::testing::Test {
 protected:
  void SetUp() override {
    selftest_rows::buildRuleRows();
    selftest_rows::presentBoards(2);
    rows() = {};
    rangeAsked.clear();
    previousRange = korva_seams::getHWRangeNode.refill([this](int board, int channel, std::int32_t& id, float& value) {
      rangeAsked.insert(board * 100 + channel);
      if (channel == noRangeChannel) return 0;
      id = 3;
      value = 10.0f;
      return 0;
    });
    setDefinition(0, definition());
    checks.storedConfigs[0] = {};
    for (int c = 0; c < 8; ++c) {
      rows().texts["BoardID0/AI" + std::to_string(c) + ":Excitation"] = "5 V";
      rows().texts["BoardID0/AI" + std::to_string(c) + ":range"] = "10 V";
    }
  }
  void TearDown() override {
    korva_seams::getHWRangeNode.refill(previousRange);
    g_boardProps[0].AcqRunning = false;
    selftest_rows::releaseBoards();
  }
  void setDefinition(int board, const std::string& text) {
    auto document = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(document->load_string(("<Board><Variable>" + text + "</Variable></Board>").c_str()));
    getBoardMgr().partAt<BoardDocuments>(board)->setPropertiesXML(document);
  }
  std::set<int> channelsWithCases() {
    std::set<int> channels;
    for (const ModeChecksAITestTest& t : checks.testList.tests) channels.insert(t.channel);
    return channels;
  }
  // "<kind>@<set value>" of each case of the channel.
  std::vector<std::string> casesOf(int channel) {
    std::vector<std::string> out;
    for (const ModeChecksAITestTest* t : checks.testList.getTestsOfChannel(0, channel))
      out.push_back(std::to_string(t->kind) + "@" + valueUnitToText(t->setValue));
    return out;
  }

  ModeChecksAI checks;
  std::set<int> rangeAsked;
  int noRangeChannel = -1;
  decltype(korva_seams::getHWRangeNode.refill({})) previousRange;
};

TEST_F(ModeCheckMap, AnAcquiringBoardTestsOnlyTheChannelsInUse) {
  g_boardProps[0].AcqRunning = true;
  rows().texts["BoardID0/AI0:Used"] = "1";
  rows().texts["BoardID0/AI2:Used"] = "1";
  rows().texts["BoardID0/AI3:Used"] = "0";
  EXPECT_EQ(checks.prepareTestMap(checks.testList, 0, 100000), 0);
  EXPECT_EQ(channelsWithCases(), (std::set<int>{0, 2}));
}

TEST_F(ModeCheckMap, OnlyVersionTwoIsRead) {
  const std::pair<const char*, bool> cases[] = {
      {"Version='2'", true}, {"Version='3'", false}, {"Version='2.0'", false}, {"Version=' 2'", false}, {"", false}};
  for (const auto& [version, read] : cases) {
    SCOPED_TRACE(version);
    setDefinition(0, definition(version));
    EXPECT_EQ(checks.prepareTestMap(checks.testList, 0, 1), 0);
    EXPECT_EQ(checks.testList.tests.empty(), !read);
  }
}

TEST_F(ModeCheckMap, EachChannelsExcitationShapesItsOwnCheckPoints) {
  rows().texts["BoardID0/AI1:Excitation"] = "20 mA";
  EXPECT_EQ(checks.prepareTestMap(checks.testList, 0, 100000), 0);
  // A voltage excitation rules out both current check points; a current
  // one the voltage check point, and the current ones measure at 20 mA.
  const std::string v5 = valueUnitToText({5, kV}), ma20 = valueUnitToText({20, kMA}), v10 = valueUnitToText({10, kV});
  EXPECT_EQ(casesOf(0), (std::vector<std::string>{"1@" + v10, "2@" + v10, "3@" + v5}));
  EXPECT_EQ(casesOf(1), (std::vector<std::string>{"1@" + v10, "2@" + v10, "4@" + ma20, "4@" + ma20}));
  // Every case ends in its channel's eight settings.
  const char* items[] = {"lpfilter_type",  "lpfilter_order", "lpfilter_val", "hpfilter_type",
                         "hpfilter_order", "hpfilter_val",   "Excitation",   "bridgeres"};
  for (const ModeChecksAITestTest& t : checks.testList.tests) {
    ASSERT_GT(t.inherentRules.size(), 8u);
    const std::size_t own = t.inherentRules.size() - 8;
    for (std::size_t i = 0; i < 8; ++i) EXPECT_EQ(t.inherentRules[own + i].item, items[i]);
  }
  // The board's own definition is untouched.
  const pugi::xml_node own =
      getBoardMgr().partAt<BoardDocuments>(0)->getPropertiesXML()->document_element().first_element_by_path(
          "Variable/ModeCheck");
  std::string names;
  for (const pugi::xml_node c : own.children()) names += std::string(c.name()) + ",";
  EXPECT_EQ(names, "Checkpoint,Checkpoint,Checkpoint,Checkpoint,");
  for (const ModeChecksAITestTest* t : checks.testList.getTestsOfChannel(0, 0)) {
    if (t->kind == kModeGain || t->kind == kModeOffset) {
      EXPECT_EQ(t->rangeText, "10 V");
    }
  }
}

TEST_F(ModeCheckMap, AChannelWithoutItsSettingsOrRangeGetsNoCases) {
  rows().answers["BoardID0/AI1:Excitation"] = -2;
  rows().answers["BoardID0/AI2:range"] = 4;
  noRangeChannel = 3;
  EXPECT_EQ(checks.prepareTestMap(checks.testList, 0, 100000), 0);
  EXPECT_EQ(channelsWithCases(), (std::set<int>{0, 4, 5, 6, 7}));
  // The range of a channel is asked only once its settings were read.
  EXPECT_FALSE(rangeAsked.count(1) || rangeAsked.count(2));
}

TEST_F(ModeCheckMap, BoardsOutsideTheRunOrWithoutDefinitionGetNoCases) {
  setDefinition(1, definition());
  // Board 1 was not stored.
  EXPECT_EQ(checks.prepareTestMap(checks.testList, 100010, 0), 0);
  for (const ModeChecksAITestTest& t : checks.testList.tests) EXPECT_EQ(t.board, 0);
  checks.storedConfigs[1] = {};
  setDefinition(0, "<LineResistanceMeasurement Target='AI' Version='2'/>");
  EXPECT_EQ(checks.prepareTestMap(checks.testList, 100010, 0), 0);
  for (const ModeChecksAITestTest& t : checks.testList.tests) EXPECT_EQ(t.board, 1);
  EXPECT_FALSE(checks.testList.tests.empty());
}

TEST_F(ModeCheckMap, ADriftedBoardDoublesEveryLimit) {
  checks.temperatures = {{"BoardId0_BaseTemp", "40.0"}, {"BoardId0_CalTemp", "25.0"}};
  EXPECT_EQ(checks.prepareTestMap(checks.testList, 0, 0), 0);
  ModeChecksAI calm;
  calm.storedConfigs[0] = {};
  EXPECT_EQ(calm.prepareTestMap(calm.testList, 0, 0), 0);
  ASSERT_EQ(checks.testList.tests.size(), calm.testList.tests.size());
  ASSERT_FALSE(calm.testList.tests.empty());
  for (std::size_t i = 0; i < calm.testList.tests.size(); ++i)
    EXPECT_EQ(checks.testList.tests[i].Limit.Val, 2 * calm.testList.tests[i].Limit.Val) << i;
}

// Both current check points are out for a voltage excitation: one left in
// would measure the channel's 5 V a second time.
TEST_F(ModeCheckMap, ACompletionVoltageIsMeasuredOnceAndDoubledToo) {
  setDefinition(0, "<CompletionVoltageMeasurement Target='AI' Version='2'>" + checkpoint("4", "mA", kCompletionCase) +
                       checkpoint("5", "V", kCompletionCase) + checkpoint("10", "mA", kCompletionCase) +
                       "</CompletionVoltageMeasurement>");
  CompletionVoltageMeasurement completion;
  completion.storedConfigs[0] = {};
  completion.temperatures = {{"BoardId0_BaseTemp", "5.0"}, {"BoardId0_CalTemp", "15.0"}};
  EXPECT_EQ(completion.prepareTestMap(completion.testList, 0, 0), 0);
  ASSERT_EQ(completion.testList.tests.size(), 1u);
  EXPECT_EQ(completion.testList.tests[0].kind, kModeCompletionVoltage);
  EXPECT_EQ(completion.testList.tests[0].Limit.Val, 2.0f);
}

}  // namespace
