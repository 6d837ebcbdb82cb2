// The test lists: one board channel read from its definition element (the
// definition's checks, its list-level rules, the checkpoints that apply),
// a read that fails leaving the list as it was, and the queries and
// final states of the executors.
#include <gtest/gtest.h>

#include <pugixml.hpp>
#include <string>
#include <vector>

#include "SelfTestTestList.h"
#include "rule_tables.h"
#include "unit_codes.h"

namespace {

using namespace selftest_units;

// A measured case carries both times and a limit. It reads as one test, and it is the content
// checkpoint() uses when a test names none.
constexpr const char* kListOffset =
    "<Offset><Operation>Meas</Operation><PreTime Unit='ms'>100</PreTime><MeasTime Unit='ms'>200</MeasTime>"
    "<Limit Unit='mV'>0.5</Limit></Offset>";
// A calculated case has no PreTime or MeasTime and still reads as a test.
constexpr const char* kListCalcGain = "<Gain><Operation>Calc</Operation><Limit Unit='%'>0.5</Limit></Gain>";
// Placed beside the checkpoints, not inside one, so it lands in setupRules under the board and
// channel being read and adds no entry to tests.
constexpr const char* kListBoardRule = "<Setting Type='AcqProp' Path='AcqProp' Item='SampleRate'>100000</Setting>";

std::string definition(const std::string& attributes, const std::string& children) {
  return "<HardwareCheck " + attributes + ">" + children + "</HardwareCheck>";
}
std::string checkpoint(const std::string& attributes, const std::string& tests = kListOffset) {
  return "<Checkpoint " + attributes + ">" + tests + "</Checkpoint>";
}

class TestLists : public ::testing::Test {
 protected:
  void SetUp() override { selftest_rows::buildRuleRows(); }

  // The defaults are those of a read that succeeds: board 0, channel 1, no range filter and
  // version 2, so a test names only what it varies.
  template <class List>
  int read(List& list, const std::string& text, int board = 0, int channel = 1,
           const std::vector<VALUEUNIT>& ranges = {}, int version = 2) {
    pugi::xml_document document;
    // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot be
    // used in a function returning int.
    EXPECT_TRUE(document.load_string(text.c_str())) << text;
    // first_child() is the definition element itself. The document dies on return, so later checks
    // see only what the list took out of it.
    return list.read(board, channel, document.first_child(), version, ranges);
  }
  // The list holds one Offset case of board 0 channel 1 and a board rule.
  void fill(HWChecksAITestList& list) {
    // ASSERT leaves only this helper when it fails; the calling test goes on.
    ASSERT_EQ(read(list, definition("Target='AI' Version='2'", kListBoardRule + checkpoint("Range='10' Unit='V'"))), 0);
    ASSERT_EQ(list.tests.size(), 1u);
  }
};

TEST_F(TestLists, DefinitionsThatAreNotRead) {
  struct Case {
    std::string text;
    int version;
    // 0 means read. The two version mismatches differ: asking for version 1 of a definition marked
    // 2 gives 1, asking for 2 of one marked 3 gives 2. The last case holds a good rule and a good
    // checkpoint around a Setting with an empty Path, so one bad rule rejects the whole
    // definition.
    int result;
  } cases[] = {
      {definition("Target='AI' Version='2'", checkpoint("Range='10' Unit='V'")), 1, 1},
      {definition("Target='ai' Version='2'", checkpoint("Range='10' Unit='V'")), 2, 2},
      {definition("Target='AI' Version='02x'", checkpoint("Range='10' Unit='V'")), 2, 2},
      {definition("Target='AI'", checkpoint("Range='10' Unit='V'")), 2, 2},
      {definition("Target='AI' Version='3'", checkpoint("Range='10' Unit='V'")), 2, 2},
      {"<ModeCheck Target='AI' Version='2'/>", 2, 2},
      {definition("Target='AI' Version='2'", kListBoardRule + std::string("<Setting Type='AI' Path=''>x</Setting>") +
                                                 checkpoint("Range='10' Unit='V'")),
       2, 2},
  };
  for (const Case& c : cases) {
    HWChecksAITestList list;
    fill(list);
    // Snapshot of the filled list. The read below goes to channel 2 while fill() used channel 1,
    // so a rule kept from a rejected definition would add a new channel key and break the
    // comparison.
    const HWChecksAITestList before = list;
    EXPECT_EQ(read(list, c.text, 0, 2, {}, c.version), c.result) << c.text;
    EXPECT_EQ(list.tests.size(), 1u) << c.text;
    EXPECT_EQ(list.setupRules, before.setupRules) << c.text;
  }
  HWChecksAITestList list;
  // A leading plus sign is accepted in Version, unlike the trailing letter of '02x' above.
  EXPECT_EQ(read(list, definition("Target='AI' Version='+2'", checkpoint("Range='10' Unit='V'"))), 0);
  EXPECT_EQ(list.tests.size(), 1u);
}

TEST_F(TestLists, TheCheckpointsThatApply) {
  // The first range is given in millivolts, so 10000 matches Range='10' Unit='V' only when units
  // are converted before comparing.
  const std::vector<VALUEUNIT> tenVolts = {{10000, kMV}}, fiveVolts = {{5, kV}};
  struct Case {
    std::string checkpoints;
    // An empty vector filters nothing. Ranges apply to Range checkpoints only: Excitation='5' is
    // kept even against ten volts.
    std::vector<VALUEUNIT> ranges;
    std::size_t tests;
  } cases[] = {
      {checkpoint("Range='10' Unit='V'"), tenVolts, 1},
      {checkpoint("Range='10' Unit='V'"), fiveVolts, 0},
      {checkpoint("Range='10' Unit='V'"), {}, 1},
      {checkpoint("Excitation='5' Unit='V'"), fiveVolts, 1},
      {checkpoint("Excitation='5' Unit='V'"), tenVolts, 1},
      {checkpoint("Range='10'"), {}, 0},
      {checkpoint("Excitation='5'"), {}, 0},
      {"<Checkpoint>" + std::string(kListOffset) + "</Checkpoint>", {}, 0},
      // A test case that does not read is dropped, its siblings kept.
      {checkpoint("Range='10' Unit='V'", std::string(kListOffset) + "<Offset/>" + kListCalcGain), {}, 2},
      {checkpoint("Range='10' Unit='V'") + checkpoint("Range='5' Unit='V'"), fiveVolts, 1},
  };
  for (const Case& c : cases) {
    HWChecksAITestList list;
    // The result is 0 even where no checkpoint applies; a definition without usable tests is not a
    // failed read.
    EXPECT_EQ(read(list, definition("Target='AI' Version='2'", c.checkpoints), 0, 1, c.ranges), 0) << c.checkpoints;
    EXPECT_EQ(list.tests.size(), c.tests) << c.checkpoints;
  }
  HWChecksAITestList list;
  // The trailing blanks in both attributes are trimmed, giving "5V" and not "5 V ".
  ASSERT_EQ(read(list, definition("Target='AI' Version='2'", checkpoint("Excitation='5 ' Unit='V '"))), 0);
  ASSERT_EQ(list.tests.size(), 1u);
  EXPECT_EQ(list.tests[0].setValueText, "5V");
  EXPECT_EQ(list.tests[0].state, kStatePending);
}

TEST_F(TestLists, RulesAreKeptPerBoardChannel) {
  HWChecksAITestList list;
  // Asking for the rules of an unknown channel creates its empty entry, so this query changes the
  // map.
  EXPECT_TRUE(list.getSetupRules(7, 0).empty());
  // Checked with count() before the [] below, which would insert the key itself.
  ASSERT_EQ(list.setupRules.count("B7"), 1u);
  EXPECT_EQ(list.setupRules["B7"].count("C0"), 1u);
  const std::string text = definition("Target='AI' Version='2'", kListBoardRule + checkpoint("Range='10' Unit='V'"));
  ASSERT_EQ(read(list, text, 3, 12), 0);
  // The same channel is read twice on purpose: rules are appended, neither replaced nor merged, so
  // one rule becomes two.
  ASSERT_EQ(read(list, text, 3, 12), 0);
  EXPECT_EQ(list.getSetupRules(3, 12).size(), 2u);
  EXPECT_EQ(list.setupRules.at("B3").at("C12").front().item, "SampleRate");
}

TEST_F(TestLists, QueriesAndFinalStates) {
  HWChecksAITestList list;
  const std::string tests = std::string(kListOffset) + kListCalcGain;
  ASSERT_EQ(read(list, definition("Target='AI' Version='2'", checkpoint("Range='10' Unit='V'", tests)), 0, 1), 0);
  ASSERT_EQ(read(list, definition("Target='AI' Version='2'", checkpoint("Range='10' Unit='V'", kListOffset)), 0, 2), 0);
  ASSERT_EQ(read(list, definition("Target='AI' Version='2'", checkpoint("Range='10' Unit='V'", kListOffset)), 1, 2), 0);
  // The order of reading fixes the indexes used below: 0 and 1 are Offset and Gain of board 0
  // channel 1, 2 is board 0 channel 2, 3 is board 1 channel 2.
  ASSERT_EQ(list.tests.size(), 4u);
  EXPECT_EQ(list.getTestsOfBoard(0).size(), 3u);
  EXPECT_EQ(list.getTestsOfBoards({0, 1}).size(), 4u);
  EXPECT_EQ(list.getTestsOfChannel(0, 1).size(), 2u);
  const auto calculated = list.getPendingTestOfBoard(0, kOperationCalc);
  ASSERT_EQ(calculated.size(), 1u);
  // The queries return pointers to the list's own elements, not copies, so a state set through one
  // shows in the list.
  EXPECT_EQ(calculated[0], &list.tests[1]);
  EXPECT_TRUE(list.getPendingTestOfBoard(1, kOperationCalc).empty());
  // Two measured cases of board 0 are pending here, tests[0] and tests[2], yet only one is handed
  // out.
  EXPECT_EQ(list.getPendingTestOfBoard(0, kOperationMeas).size(), 1u);
  list.tests[0].state = kStateRunning;
  EXPECT_EQ(list.getRunningTestsOfChannel(0, 1), (HWChecksAITestList::hwctestptrvec_t{&list.tests[0]}));
  EXPECT_EQ(list.getPendingTestsOfChannel(0, 1), (HWChecksAITestList::hwctestptrvec_t{&list.tests[1]}));
  EXPECT_EQ(list.getPendingTestsOfBoards({0, 1}).size(), 3u);
  EXPECT_EQ(list.getPendingTestsOfBoard(1).size(), 1u);

  // True is refused as a final state, so the call answers false and tests[0] stays running.
  EXPECT_FALSE(list.setFinalStateOfBoard(0, kStateTrue));
  for (HWChecksAITestTest* test : list.getTestsOfBoard(0)) EXPECT_EQ(test->getErrorValue(), -1);
  EXPECT_EQ(list.tests[0].state, kStateRunning);
  EXPECT_TRUE(list.setFinalStateOfChannel(0, 2, kStateSetupError));
  EXPECT_EQ(list.tests[2].state, kStateSetupError);
  // Also channel 2, but of board 1: the board and the channel must both match.
  EXPECT_EQ(list.tests[3].state, kStatePending);
  // With no tests on board 5 nothing can refuse the state, so even True is answered with true.
  EXPECT_TRUE(list.setFinalStateOfBoard(5, kStateTrue));
}

TEST_F(TestLists, CopiesAreDeepAndClearEmptiesAll) {
  HWChecksAITestList list;
  fill(list);
  list.setBoardAcqSettings(0, 10000, 100000.0f);
  // The second call for a board replaces its settings, hence the block size of 5000 below.
  list.setBoardAcqSettings(0, 5000, 50000.0f);
  HWChecksAITestList copy = list;
  copy.tests[0].Limit.Val = 9.0f;
  copy.getSetupRules(0, 1).front().value = "1";
  EXPECT_EQ(list.tests[0].Limit.Val, 0.5f);
  EXPECT_EQ(list.getSetupRules(0, 1).front().value, "100000");
  ASSERT_NE(list.getBoardAcqSettings(0), nullptr);
  EXPECT_EQ(list.getBoardAcqSettings(0)->blockSize, 5000);
  EXPECT_EQ(list.getBoardAcqSettings(1), nullptr);
  list.clear();
  EXPECT_TRUE(list.tests.empty() && list.setupRules.empty() && list.boardAcqSettings.empty());

  // The mode list is told at construction which element name its definitions carry.
  ModeChecksAITestList mode("CompletionVoltageMeasurement");
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(
      "<CompletionVoltageMeasurement Target='AI' Version='2'><Checkpoint Excitation='5' Unit='V'>"
      "<CompletionVoltage><Operation>Meas</Operation><PreTime Unit='ms'>1</PreTime><MeasTime Unit='ms'>2</MeasTime>"
      "<Limit Unit='%'>1</Limit></CompletionVoltage></Checkpoint></CompletionVoltageMeasurement>"));
  EXPECT_EQ(mode.read(0, 0, document.first_child(), 2, {}), 0);
  ASSERT_EQ(mode.tests.size(), 1u);
  EXPECT_EQ(mode.tests[0].kind, kModeCompletionVoltage);
  ModeChecksAITestList other = mode;
  other.clear();
  // clear() drops the tests but keeps the definition name, so the list can be read into again.
  EXPECT_EQ(other.definitionName, "CompletionVoltageMeasurement");
  EXPECT_EQ(mode.tests.size(), 1u);
}

}  // namespace
