// The end of a mode-check run over stored channel documents and recording
// numeric rows: a board's last completed average stops the board the run
// started, restores it unless the stop failed, takes it out of its
// master's list and publishes its documents; the result properties give
// the board's verdict from its channels' verdicts, and during a run the
// remaining duration.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BackgroundAverage.h"
#include "BackgroundMeasurementState.h"
#include "BoardAdapters.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "HwTestFacet.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "ModeChecksAI.h"
#include "NumericTableBuilder.h"
#include "korva_core/Seams.h"
#include "rule_tables.h"
#include "unit_codes.h"

namespace {

using namespace selftest_units;
using selftest_rows::rows;

std::int32_t& reportedAcquisitionState() {
  static std::int32_t state = 0;
  return state;
}
int& stopAnswer() {
  static int answer = 0;
  return answer;
}
void registerRunCommands(korva_dispatch::NumericTableBuilder& b) {
  b.get(0x0032, [](const korva_dispatch::GetCall& a) {
    *a.value = reportedAcquisitionState();
    return 0;
  });
  // Stop, and the whole-board update that ends a restore.
  b.set(0x0005, [](const korva_dispatch::SetCall& a) {
    rows().calls.push_back(fmt::format("stop({})", a.board));
    return stopAnswer();
  });
  b.set(0x0010, [](const korva_dispatch::SetCall& a) {
    rows().calls.push_back(fmt::format("restored({})", a.board));
    return 0;
  });
}

BackgroundMeasurementState& blockOf(int board) {
  return getBoardMgr().getBoard(board)->getBackgroundMeasurementState();
}

class ModeCheckRunEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    selftest_rows::buildRuleRows();
    selftest_rows::presentBoards(2);
    korva_seams::boardAccess.refill(
        [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
    korva_dispatch::installNumericRows({&registerRunCommands});
    reportedAcquisitionState() = 0;
    rows() = {};
    stopAnswer() = 0;
    // Two AI channels to publish.
    auto properties = std::make_shared<pugi::xml_document>();
    ASSERT_TRUE(
        properties->load_string("<Board><BoardFeatures><AI><Channels>2</Channels></AI></BoardFeatures></Board>"));
    getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(properties);
  }
  void TearDown() override {
    for (int b = 0; b < 2; ++b) {
      blockOf(b).setFreeSamplesCallback(nullptr);
      blockOf(b).clearOtherBoards();
      g_boardProps[b].AcqRunning = false;
    }
    background::getBackgroundAvgState(0) = background::AvgDataAcq_tag{};
    korva_dispatch::installNumericRows({});
    korva_seams::boardAccess.clear();
    selftest_rows::releaseBoards();
  }

  // A stored "Check" of the channel in the mode-check store of board 0.
  void store(int channel, const char* passed) {
    auto stored = std::make_shared<CheckDocument>();
    pugi::xml_node check = stored->document.append_child("Check");
    check.append_attribute("Target") = ("AI" + std::to_string(channel)).c_str();
    check.append_attribute("Passed") = passed;
    setChannelResult(getBoardMgr().part<BoardFacetAccess>(0)->getModeCheckResults(), channel, stored);
  }
  ModeChecksAITestTest& addCase(int state, VALUEUNIT pre, VALUEUNIT meas) {
    ModeChecksAITestTest& test = checks.testList.tests.emplace_back(2, 0, 0);
    test.state = state;
    test.PreTime = pre;
    test.MeasTime = meas;
    return test;
  }
  bool called(const std::string& call) const {
    return std::find(rows().calls.begin(), rows().calls.end(), call) != rows().calls.end();
  }

  ModeChecksAI checks;
};

TEST_F(ModeCheckRunEnd, TheLastAverageEndsTheBoardTheRunStarted) {
  struct Case {
    int stop;
    bool drainsOthers;
    bool stopped, restored, registered;
  };
  const Case cases[] = {
      {0, false, true, true, false},
      // A warning of the stop is no failure.
      {-1, false, true, true, false},
      // The board still acquires: what it measures now is no stored
      // configuration's.
      {ERR_INTERNAL_ERROR, false, true, false, false},
      {0, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.stop) + (c.drainsOthers ? " draining" : ""));
    rows().calls.clear();
    stopAnswer() = c.stop;
    checks.testList.tests.clear();
    ModeChecksAITestTest& done = checks.testList.tests.emplace_back(2, 0, 1);
    done.state = kStateTrue;
    checks.storedConfigs[0] = BoardConfigEntry{"<Config/>"};
    g_boardProps[0].AcqRunning = true;
    clearChannelResults(getBoardMgr().part<BoardFacetAccess>(0)->getModeCheckResults());
    // Board 1 drains board 0, twice over.
    blockOf(1).setOtherBoards({0, 0});
    blockOf(0).setOtherBoards(c.drainsOthers ? std::vector<std::int32_t>{1} : std::vector<std::int32_t>{});
    background::AvgDataAcq_tag& record = background::getBackgroundAvgState(0);
    record.board = 0;
    record.callerFlag = true;
    blockOf(0).setFreeSamplesCallback(&background::BackgroundAvgAcq_v2);

    EXPECT_EQ(ModeChecksProcessingFunc(&checks, 1, &record, &background::BackgroundAvgAcq_v2,
                                       &mode_checks::AbnormalBackgroundTermination, &checks),
              0);
    EXPECT_EQ(called("stop(0)"), c.stopped);
    EXPECT_EQ(called("restored(0)"), c.restored);
    EXPECT_EQ(blockOf(0).freeSamplesCallback() != nullptr, c.registered);
    EXPECT_TRUE(blockOf(1).otherBoards().empty()) << "out of its master's list";
    const auto stored = std::dynamic_pointer_cast<CheckDocument>(
        getChannelResult(getBoardMgr().part<BoardFacetAccess>(0)->getModeCheckResults(), 1));
    ASSERT_TRUE(stored) << "published";
    EXPECT_STREQ(stored->document.document_element().attribute("Passed").value(), "True");
    EXPECT_TRUE(checks.storedConfigs.count(0)) << "the run's stored configuration is kept";
  }
}

TEST_F(ModeCheckRunEnd, WithoutAnExecutorNothingHappens) {
  background::AvgDataAcq_tag& record = background::getBackgroundAvgState(0);
  EXPECT_EQ(ModeChecksProcessingFunc(nullptr, 1, &record, &background::BackgroundAvgAcq_v2,
                                     &mode_checks::AbnormalBackgroundTermination, nullptr),
            ERR_HW_TEST);
  EXPECT_TRUE(rows().calls.empty());
}

TEST_F(ModeCheckRunEnd, TheBoardsVerdictFollowsItsChannels) {
  struct Case {
    std::vector<const char*> passed;  // channels 0, 1, ...; null: nothing stored
    int channel;
    const char* verdict;
  };
  const Case cases[] = {
      {{"True", "True"}, 100000, "True"},
      {{"True", "OverLimit"}, 100000, "False"},
      {{"NA Check", "True"}, 100000, "True"},
      {{"NA Check", "na"}, 100000, "NA"},
      {{"false", "True"}, 100000, "False"},
      {{"TRUE", "SetupError"}, 100000, "False"},
      {{"True", "True"}, 1, "True"},
      {{nullptr, nullptr}, 100000, "False"},
      {{"True"}, 8, "NA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.channel) + " " + c.verdict);
    clearChannelResults(getBoardMgr().part<BoardFacetAccess>(0)->getModeCheckResults());
    for (std::size_t i = 0; i < c.passed.size(); ++i)
      if (c.passed[i]) store(static_cast<int>(i), c.passed[i]);
    const std::shared_ptr<pugi::xml_document> doc = buildModeCheckResultXML(checks, "ModeCheck", 0, c.channel);
    ASSERT_TRUE(doc);
    const pugi::xml_node board = doc->document_element().child("BoardId0");
    EXPECT_STREQ(board.attribute("Passed").value(), c.verdict);
    // A copy of each stored document asked for, in channel order.
    std::string targets, expected;
    for (const pugi::xml_node check : board.children("Check")) targets += check.attribute("Target").value();
    for (std::size_t i = 0; i < c.passed.size(); ++i)
      if (c.passed[i] && (c.channel == 100000 || c.channel == static_cast<int>(i)))
        expected += "AI" + std::to_string(i);
    EXPECT_EQ(targets, expected);
  }
}

// The remaining duration counts in milliseconds whatever unit the sum
// took on: a time in seconds turns the sum into seconds.
TEST_F(ModeCheckRunEnd, DuringARunTheRemainingDurationInMilliseconds) {
  struct Case {
    VALUEUNIT lastMeasTime;
    const char* duration;
  };
  const Case cases[] = {{{400, kMs}, "1500"}, {{0.4f, kS}, "1500"}};
  reportedAcquisitionState() = 3;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.duration);
    checks.testList.tests.clear();
    addCase(kStatePending, {100, kMs}, {400, kMs});
    addCase(kStatePending, {100, kMs}, c.lastMeasTime);
    addCase(kStatePending, {100, kMs}, {400, kMs});
    addCase(kStateTrue, {100, kMs}, {400, kMs});
    const std::shared_ptr<pugi::xml_document> doc = buildModeCheckResultXML(checks, "ModeCheck", 0, 0);
    ASSERT_TRUE(doc);
    const pugi::xml_node root = doc->document_element();
    EXPECT_STREQ(root.first_attribute().name(), "TestCount");
    EXPECT_STREQ(root.attribute("TestCount").value(), "Unknown");
    EXPECT_STREQ(root.attribute("EstDuration").value(), c.duration);
    EXPECT_FALSE(root.first_child());
  }
}

// Unfinished cases with no board acquiring (a run broken off) answer the
// documents stored so far, as a finished run does while boards acquire.
TEST_F(ModeCheckRunEnd, WithoutAnAcquisitionTheStoredDocumentsAnswer) {
  store(0, "True");
  const struct {
    int caseState, acquisition;
    bool documents;
  } cases[] = {{kStatePending, 3, false}, {kStatePending, 0, true}, {kStateRunning, 1, true}, {kStateTrue, 3, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.caseState) + " " + ::testing::PrintToString(c.acquisition));
    reportedAcquisitionState() = c.acquisition;
    checks.testList.tests.clear();
    addCase(c.caseState, {100, kMs}, {400, kMs});
    const std::shared_ptr<pugi::xml_document> built = buildModeCheckResultXML(checks, "ModeCheck", 0, 0);
    ASSERT_TRUE(built);
    const pugi::xml_node root = built->document_element();
    EXPECT_EQ(static_cast<bool>(root.attribute("TestCount")), !c.documents);
    EXPECT_STREQ(root.child("BoardId0").child("Check").attribute("Passed").value(), c.documents ? "True" : "");
  }
}

}  // namespace
