// The three-wire measurement's entries in the self-calibration document of
// a simulated 4130 LV, through the library started in-process: the cases
// are made by hand (averages in Ohm, excitations as the channel's item
// would give them), AI0 holds a previous entry, and the board's chip holds
// the document as it was before, so a reinit tells whether the document
// went to the board.
#include <gtest/gtest.h>

#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BoardFacetAccess.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "SelfJustageAI.h"
#include "ThreeWireOffsetMeasurement.h"
#include "simulated_library.h"
#include "vmpxi_api_codes.h"

namespace three_wire_simulated {

constexpr std::uint32_t kMillisecond = makeUnitCode(UNITKIND_TIME, -3);
constexpr std::uint32_t kMilliampere = makeUnitCode(UNITKIND_CURRENT, -3);
constexpr std::uint32_t kVolt = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kOhm = makeUnitCode(UNITKIND_RESISTANCE, 0);

constexpr const char* kPrevious = R"(<ThreeWireLineRes><ID0 Excitation="2" ExcitationUnit="mA">7.250000</ID0>)"
                                  R"(<ID1 Excitation="5" ExcitationUnit="mA">7.500000</ID1></ThreeWireLineRes>)";

std::string raw(const pugi::xml_node& node) {
  if (!node) return "";
  std::ostringstream out;
  node.print(out, "", pugi::format_raw);
  return out.str();
}

pugi::xml_node selfCalRoot() {
  return getBoardMgr().part<BoardFacetAccess>(0)->getSelfCalE2PromXML()->document_element();
}

std::string lineRes(int channel) {
  return raw(
      selfCalRoot().first_element_by_path(("SelfCal/AI" + std::to_string(channel) + "/ThreeWireLineRes").c_str()));
}

// How a case of the run ends: its excitation and averaged value; the
// Limit is 50 Ohm, so the evaluation gives the state.
struct CaseRow {
  VALUEUNIT excitation;
  VALUEUNIT average;
  int kind = kHwLineResistance;
};

class ThreeWireOnA4130Lv : public korva_test::SimulatedLibraryFixture {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(SimulatedLibraryFixture::SetUp());
    // The EEPROM writes and reinits at the bus's own pace would take
    // seconds each.
    ASSERT_EQ(InternalSetParamStruct_str("driver/api/config/i2c_sim", "limit_speed", "false"), 0);
    ASSERT_EQ(InternalSetParamStruct_str("driver/api/config/sleeps", "skip", "true"), 0);
    ASSERT_EQ(InternalSetParam_i32(0, CMD_OPEN_BOARD, 0, true), 0);
    measurement = threeWireOffsetMeasurementInstance();
    ASSERT_TRUE(measurement) << "the driver's singleton holds the three-wire measurement";
    pugi::xml_document previous;
    ASSERT_TRUE(previous.load_string(kPrevious));
    pugi::xml_node ai0 = selfCalRoot().first_element_by_path("SelfCal/AI0");
    ASSERT_TRUE(ai0);
    ai0.append_copy(previous.document_element());
    ASSERT_EQ(InternalSetParam_i32(0, CMD_BOARD_BASEEEPROM_SELFCAL_WRITE, 0, true), 0);
    // Only a write of the document takes this to the chip.
    selfCalRoot().first_element_by_path("BoardInfo/SelfCal/Date").text() = "marker";
  }
  void TearDown() override {
    if (measurement) measurement->testList.clear();
    measurement.reset();
    SimulatedLibraryFixture::TearDown();
  }

  // The channel's cases, Pending as a start leaves them, their previous
  // entries moved out.
  void prepare(int channel, const std::vector<CaseRow>& rows) {
    measurement->testList.clear();
    ASSERT_EQ(PushBoardConfig(measurement->storedConfigs, 0), 0);
    for (const CaseRow& row : rows) {
      HWChecksAITestTest& test = measurement->testList.tests.emplace_back(2, 0, channel);
      test.kind = row.kind;
      test.operation = kOperationMeas;
      test.state = kStatePending;
      ASSERT_EQ(test.parseValue("10 V"), 0);
      test.PreTime = {20, kMillisecond};
      test.MeasTime = {100, kMillisecond};
      test.Limit = {50, kOhm};
      test.auxiliaryValue = row.excitation;
    }
    measurement->moveLineResToBackup(0);
    for (std::size_t i = 0; i < rows.size(); ++i) {
      HWChecksAITestTest& test = measurement->testList.tests[i];
      test.state = kStateRunning;
      test.setMeasuredValue(rows[i].average);
    }
  }

  static std::string chipLineRes(int channel) {
    EXPECT_EQ(InternalSetParam_i32(0, CMD_BOARD_REINIT, 0, true), 0);
    return lineRes(channel);
  }

  std::shared_ptr<ThreeWireOffsetMeasurement> measurement;
};

TEST_F(ThreeWireOnA4130Lv, TwoPassedCasesReplaceTheEntries) {
  ASSERT_NO_FATAL_FAILURE(prepare(0, {{{1, kMilliampere}, {12.5f, kOhm}}, {{0.5f, kMilliampere}, {12.75f, kOhm}}}));
  EXPECT_EQ(lineRes(0), "") << "out of the document while measured";
  EXPECT_EQ(measurement->storeResult(0, -1, true), 0);
  const std::string written = R"(<ThreeWireLineRes><ID0 Excitation="1" ExcitationUnit="mA">12.500000</ID0>)"
                              R"(<ID1 Excitation="0.5" ExcitationUnit="mA">12.750000</ID1></ThreeWireLineRes>)";
  EXPECT_EQ(lineRes(0), written);
  std::string baseTemp;
  ASSERT_EQ(InternalGetParamStruct_str("BoardId0", "BaseTemp", baseTemp), 0);
  EXPECT_NE(selfCalRoot().first_element_by_path("BoardInfo/SelfCal/Date").child_value(), std::string("marker"));
  EXPECT_EQ(chipLineRes(0), written) << "the document went to the board";
}

// Whatever keeps the two cases from both passing, the previous entries
// come back as they were and the update reports 0; the document still
// goes to the board, but without new administration data.
TEST_F(ThreeWireOnA4130Lv, WithoutTwoPassedCasesThePreviousEntriesStay) {
  const struct {
    const char* name;
    std::vector<CaseRow> rows;
  } cases[] = {
      {"over the limit", {{{1, kMilliampere}, {12.5f, kOhm}}, {{0.5f, kMilliampere}, {60, kOhm}}}},
      {"an average in volts", {{{1, kMilliampere}, {12.5f, kOhm}}, {{0.5f, kMilliampere}, {12.5f, kVolt}}}},
      {"three cases",
       {{{1, kMilliampere}, {12.5f, kOhm}}, {{0.5f, kMilliampere}, {12.5f, kOhm}}, {{2, kMilliampere}, {12.5f, kOhm}}}},
      {"one case", {{{1, kMilliampere}, {12.5f, kOhm}}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(prepare(0, c.rows));
    EXPECT_EQ(measurement->storeResult(0, -1, true), 0);
    EXPECT_EQ(lineRes(0), kPrevious);
    EXPECT_EQ(chipLineRes(0), kPrevious);
    // The reinit has read the chip's document back: the marker again.
    selfCalRoot().first_element_by_path("BoardInfo/SelfCal/Date").text() = "marker";
  }
}

// A value of another kind is no resistance.
TEST_F(ThreeWireOnA4130Lv, AnAverageInVoltsFailsItsCase) {
  ASSERT_NO_FATAL_FAILURE(prepare(0, {{{1, kMilliampere}, {12.5f, kOhm}}, {{0.5f, kMilliampere}, {12.5f, kVolt}}}));
  EXPECT_EQ(measurement->testList.tests[1].state, kStateFalse);
}

TEST_F(ThreeWireOnA4130Lv, AChannelWithoutPreviousEntriesGetsNoneWhenItFails) {
  ASSERT_NO_FATAL_FAILURE(prepare(1, {{{1, kMilliampere}, {12.5f, kOhm}}, {{0.5f, kMilliampere}, {60, kOhm}}}));
  EXPECT_EQ(measurement->storeResult(0, -1, true), 0);
  EXPECT_EQ(lineRes(1), "");
  EXPECT_EQ(lineRes(0), kPrevious) << "a channel not measured keeps its entries";
}

// The entry cannot be written: the previous entries are back, nothing of
// the new ones stays, and the document does not go to the board.
TEST_F(ThreeWireOnA4130Lv, AnExcitationInVoltsKeepsTheDocumentOffTheBoard) {
  const std::vector<std::vector<CaseRow>> tables = {
      {{{2, kVolt}, {12.5f, kOhm}}, {{0.5f, kMilliampere}, {12.5f, kOhm}}},
      {{{1, kMilliampere}, {12.5f, kOhm}}, {{2, kVolt}, {12.5f, kOhm}}},
  };
  for (const auto& rows : tables) {
    ASSERT_NO_FATAL_FAILURE(prepare(0, rows));
    EXPECT_EQ(measurement->storeResult(0, -1, true), ERR_INTERNAL_ERROR);
    EXPECT_EQ(lineRes(0), kPrevious);
    EXPECT_STREQ(selfCalRoot().first_element_by_path("BoardInfo/SelfCal/Date").child_value(), "marker");
    EXPECT_EQ(InternalSetParam_i32(0, CMD_BOARD_REINIT, 0, true), 0);
    EXPECT_STRNE(selfCalRoot().first_element_by_path("BoardInfo/SelfCal/Date").child_value(), "marker")
        << "the chip's document has no marker";
    selfCalRoot().first_element_by_path("BoardInfo/SelfCal/Date").text() = "marker";
  }
}

// A stop or an acquisition error mid-run: the previous entries are back
// (a later write of the document keeps them), the cases end SetupError
// with the code, and the next start is taken.
TEST_F(ThreeWireOnA4130Lv, ARunCutShortPutsThePreviousEntriesBack) {
  ASSERT_NO_FATAL_FAILURE(prepare(0, {{{1, kMilliampere}, {12.5f, kOhm}}, {{0.5f, kMilliampere}, {12.5f, kOhm}}}));
  for (HWChecksAITestTest& test : measurement->testList.tests) test.state = kStatePending;
  measurement->testList.tests[0].state = kStateRunning;
  korva_selfcal::AbnormalBackgroundTermination(measurement.get(), 0, WARNING_BACKGROUNDACQ_DAQ_STOP);
  EXPECT_EQ(lineRes(0), kPrevious);
  for (const HWChecksAITestTest& test : measurement->testList.tests) {
    EXPECT_EQ(test.state, kStateSetupError);
    EXPECT_EQ(test.getErrorValue(), WARNING_BACKGROUNDACQ_DAQ_STOP);
  }
  EXPECT_TRUE(measurement->storedConfigs.empty()) << "the board's configuration is back";
  EXPECT_EQ(chipLineRes(0), kPrevious) << "nothing went to the board";
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/AI0", "ThreeWireInternalLineResistance", ""), 0);
  EXPECT_EQ(lineRes(0), kPrevious) << "a board without definition measures nothing";
}

// Nothing is calculated: a Calc case left over is reported and ends
// SetupError, and the channel keeps its previous entries.
TEST_F(ThreeWireOnA4130Lv, ACalculatedCaseIsReportedAndEndsSetupError) {
  ASSERT_NO_FATAL_FAILURE(prepare(0, {{{1, kMilliampere}, {12.5f, kOhm}}, {{0.5f, kMilliampere}, {12.5f, kOhm}}}));
  HWChecksAITestTest& calc = measurement->testList.tests.emplace_back(2, 0, 0);
  calc.kind = kHwLineResistance;
  calc.operation = kOperationCalc;
  calc.state = kStatePending;
  EXPECT_EQ(measurement->performcalctests(0), ERR_HW_TEST);
  EXPECT_EQ(measurement->storeResult(0, -1, true), 0);
  EXPECT_EQ(measurement->testList.tests.back().state, kStateSetupError);
  EXPECT_EQ(lineRes(0), kPrevious);
  EXPECT_EQ(measurement->performcalctests(0), 0);
}

TEST_F(ThreeWireOnA4130Lv, UnfinishedCasesRefuseAStartAndTellTheirDuration) {
  for (int i = 0; i < 2; ++i) {
    HWChecksAITestTest& test = measurement->testList.tests.emplace_back(2, 0, i);
    test.kind = kHwLineResistance;
    test.operation = kOperationMeas;
    test.state = i == 0 ? kStatePending : kStateTrue;
    test.PreTime = {500, kMillisecond};
    test.MeasTime = {1000, kMillisecond};
  }
  std::string xml;
  EXPECT_EQ(GetThreeWireOffsetMeasurementResult(0, 0, "AI0", xml), 0);
  EXPECT_EQ(xml, R"(<ThreeWireInternalLineResistance EstDuration="1500 msec"/>)");
  EXPECT_EQ(InternalSetParamStruct_str("BoardId0/AI0", "ThreeWireInternalLineResistance", ""),
            ERR_BOARD_ALREADY_STARTED);
}

}  // namespace three_wire_simulated
