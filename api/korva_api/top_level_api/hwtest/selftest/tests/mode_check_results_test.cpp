// The mode checks' result properties over stored channel documents and a
// numeric row for the acquisition state: the board's verdict from its
// channels' verdicts, and what a read during a run answers.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "BoardAdapters.h"
#include "BoardFacetAccess.h"
#include "HwTestFacet.h"
#include "KorvaBoardMgr.h"
#include "ModeChecksAI.h"
#include "NumericTableBuilder.h"
#include "korva_core/Seams.h"
#include "rule_tables.h"
#include "unit_codes.h"

namespace {

using namespace selftest_units;

std::int32_t& reportedAcquisitionState() {
  static std::int32_t state = 0;
  return state;
}
void registerAcquisitionState(korva_dispatch::NumericTableBuilder& b) {
  b.get(0x0032, [](const korva_dispatch::GetCall& a) {
    *a.value = reportedAcquisitionState();
    return 0;
  });
}

class ModeCheckResults : public ::testing::Test {
 protected:
  void SetUp() override {
    selftest_rows::buildRuleRows();
    selftest_rows::presentBoards(2);
    korva_seams::boardAccess.refill(
        [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
    korva_dispatch::installNumericRows({&registerAcquisitionState});
    reportedAcquisitionState() = 0;
  }
  void TearDown() override {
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
  ModeChecksAI checks;
};

TEST_F(ModeCheckResults, TheBoardsVerdictFollowsItsChannels) {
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
TEST_F(ModeCheckResults, DuringARunTheRemainingDurationInMilliseconds) {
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
TEST_F(ModeCheckResults, WithoutAnAcquisitionTheStoredDocumentsAnswer) {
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
