// A board's end in a mode-check run, over recording numeric rows: its last
// completed average stops the board the run started, restores it unless
// the stop failed, takes it out of its master's list and publishes its
// documents; a master still draining others stays as it is.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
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

namespace {

using selftest_rows::rows;

int& stopAnswer() {
  static int answer = 0;
  return answer;
}
void registerEndCommands(korva_dispatch::NumericTableBuilder& b) {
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

class ModeCheckBoardEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    selftest_rows::buildRuleRows();
    selftest_rows::presentBoards(2);
    korva_seams::boardAccess.refill(
        [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
    korva_dispatch::installNumericRows({&registerEndCommands});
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

  bool called(const std::string& call) const {
    return std::find(rows().calls.begin(), rows().calls.end(), call) != rows().calls.end();
  }

  ModeChecksAI checks;
};

TEST_F(ModeCheckBoardEnd, TheLastAverageEndsTheBoardTheRunStarted) {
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

TEST_F(ModeCheckBoardEnd, WithoutAnExecutorNothingHappens) {
  background::AvgDataAcq_tag& record = background::getBackgroundAvgState(0);
  EXPECT_EQ(ModeChecksProcessingFunc(nullptr, 1, &record, &background::BackgroundAvgAcq_v2,
                                     &mode_checks::AbnormalBackgroundTermination, nullptr),
            ERR_HW_TEST);
  EXPECT_TRUE(rows().calls.empty());
}

}  // namespace
