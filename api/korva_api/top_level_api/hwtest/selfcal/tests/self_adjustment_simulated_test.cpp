// The gain self-adjustment's board-level pieces on a simulated 4130 LV
// through the library started in-process: the getter and the start while
// cases are unfinished, the end of a run cut short, the storing without
// its administration nodes, and the composed ranges on a board of another
// archetype.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "SelfJustageAI.h"
#include "simulated_library.h"
#include "vmpxi_api_codes.h"

namespace {

constexpr std::uint32_t kMs = makeUnitCode(UNITKIND_TIME, -3);
constexpr std::uint32_t kPct = makeUnitCode(UNITKIND_PERCENTAGE, 0);

class SelfAdjustmentOnA4130Lv : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimulatedLibraryFixture::SetUp());
    ASSERT_EQ(InternalSetParam_i32(0, CMD_OPEN_BOARD, 0, true), 0);
    adjustment = selfJustageAIInstance();
    ASSERT_TRUE(adjustment) << "the driver's singleton holds the gain self-adjustment";
  }

  // AI0's cases of the listing's definition, the board's configuration
  // stored as a start stores it.
  void prepare() {
    ASSERT_EQ(PushBoardConfig(adjustment->storedConfigs, 0), 0);
    ASSERT_EQ(adjustment->prepareTestMap(adjustment->testList, 0, 0), 0);
    ASSERT_EQ(adjustment->testList.tests.size(), 10u) << "four measured ranges of two cases, two composed";
  }

  static std::string selfCalText(const char* path) {
    const auto document = getBoardMgr().part<BoardFacetAccess>(0)->getSelfCalE2PromXML();
    return document->document_element().first_element_by_path(path).child_value();
  }

  static std::string result(const char* segment = "AI0") {
    std::string xml;
    EXPECT_EQ(GetSelfJustageResult(0, 0, segment, xml), 0);
    return xml;
  }

  std::shared_ptr<SelfJustageAI> adjustment;
};

TEST_F(SelfAdjustmentOnA4130Lv, UnfinishedCasesRefuseAStartAndTellTheirDuration) {
  for (int i = 0; i < 2; ++i) {
    HWChecksAITestTest& test = adjustment->testList.tests.emplace_back(2, 0, i);
    test.kind = kHwOffset;
    test.operation = kOperationMeas;
    test.state = i == 0 ? kStatePending : kStateTrue;
    test.PreTime = {500, kMs};
    test.MeasTime = {1000, kMs};
  }
  EXPECT_EQ(result(), R"(<SelfJustage EstDuration="1500 msec"/>)");
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/AI0", "selfjustage", ""), ERR_BOARD_ALREADY_STARTED);
  adjustment->testList.clear();
}

// A stop or an acquisition error mid-run: the cases it cut short end
// SetupError with its code, the board is restored and its documents
// stored, nothing reaches the self-calibration document, and the next
// start is taken.
TEST_F(SelfAdjustmentOnA4130Lv, ARunCutShortEndsItsCasesAndLetsTheNextStart) {
  ASSERT_NO_FATAL_FAILURE(prepare());
  HWChecksAITestTest& first = adjustment->testList.tests.front();
  first.state = kStateRunning;
  korva_selfcal::AbnormalBackgroundTermination(adjustment.get(), 0, WARNING_BACKGROUNDACQ_DAQ_STOP);
  for (const HWChecksAITestTest& test : adjustment->testList.tests) {
    EXPECT_EQ(test.state, kStateSetupError);
    EXPECT_EQ(test.getErrorValue(), WARNING_BACKGROUNDACQ_DAQ_STOP);
  }
  EXPECT_TRUE(adjustment->storedConfigs.empty()) << "the board's configuration is back";
  const std::string xml = result();
  EXPECT_NE(xml.find(R"(Test="SelfJustageCheck" Passed="SetupError")"), std::string::npos) << xml;
  EXPECT_EQ(selfCalText("SelfCal/AI0/ADC/Range/ID10/Gain"), "1");
  EXPECT_EQ(selfCalText("BoardInfo/SelfCal/Date"), "");
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/AI0", "selfjustage", ""), 0);
}

// Without "Time" the administration data fail: the factors and the other
// children are written into the document, which does not go to the board.
TEST_F(SelfAdjustmentOnA4130Lv, AMissingAdministrationNodeKeepsTheDocumentOffTheBoard) {
  ASSERT_EQ(InternalSetParam_i32(0, CMD_BOARD_BASEEEPROM_WRITE, 0, true), 0);
  ASSERT_NO_FATAL_FAILURE(prepare());
  for (HWChecksAITestTest& test : adjustment->testList.tests) {
    test.state = kStateTrue;
    test.resultValue = {0.5f, kPct};
  }
  const auto document = getBoardMgr().part<BoardFacetAccess>(0)->getSelfCalE2PromXML();
  pugi::xml_node admin = document->document_element().first_element_by_path("BoardInfo/SelfCal");
  ASSERT_TRUE(admin.remove_child("Time"));
  EXPECT_EQ(adjustment->storeResult(0, -1, true), ERR_INTERNAL_ERROR);
  EXPECT_EQ(selfCalText("SelfCal/AI0/ADC/Range/ID10/Gain"), "0.995025");
  EXPECT_NE(selfCalText("BoardInfo/SelfCal/Date"), "");
  std::string baseTemp;
  ASSERT_EQ(InternalGetParamStruct_str("BoardId0", "BaseTemp", baseTemp), 0);
  EXPECT_EQ(selfCalText("BoardInfo/SelfCal/BaseBoardTemp"), baseTemp);
  // The chip still holds the document written before.
  ASSERT_EQ(InternalSetParam_i32(0, CMD_BOARD_REINIT, 0, true), 0);
  EXPECT_EQ(selfCalText("SelfCal/AI0/ADC/Range/ID10/Gain"), "1");
  adjustment->testList.clear();
}

TEST_F(SelfAdjustmentOnA4130Lv, OnlyTheDividedRangesArchetypeComposesItsRanges) {
  const struct {
    int archetype;
    int state;
  } cases[] = {{1, kStateTrue}, {13, kStateSetupError}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.archetype);
    getBoardMgr().part<BoardIdentity>(0)->setArchetype(c.archetype);
    adjustment->testList.clear();
    ASSERT_NO_FATAL_FAILURE(prepare());
    for (HWChecksAITestTest& test : adjustment->testList.tests)
      if (test.isMeas()) {
        test.state = kStateTrue;
        test.resultValue = {0.1f, kPct};
      }
    adjustment->performcalctests(0);
    for (const HWChecksAITestTest& test : adjustment->testList.tests) {
      if (test.isCalc()) {
        EXPECT_EQ(test.state, c.state) << test.setValueText;
      }
    }
  }
  adjustment->testList.clear();
}

}  // namespace
