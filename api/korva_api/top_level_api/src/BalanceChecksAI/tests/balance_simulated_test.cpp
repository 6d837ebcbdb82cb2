// The balance checks' test map and channel set-up on a simulated 4130 LV,
// through the string items of the library started in-process: the board's
// calibration mode gives the ranges and test cases, and the set-up of an
// amplifier case puts the channel into that mode with its input shorted.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiStrCommands.h"
#include "BackgroundAverage.h"
#include "BalanceChecksAI.h"
#include "simulated_library.h"

namespace {

using namespace balance;

class BalanceOnA4130Lv : public korva_test::SimulatedLibraryFixture {};

TEST_F(BalanceOnA4130Lv, TheCalibrationModeGivesTheAmplifierCases) {
  EXPECT_TRUE(isInputTypeAvailable(0, 0, "Calibration", "Short"));
  EXPECT_FALSE(isInputTypeAvailable(0, 0, "Calibration", "DIFF"));
  EXPECT_FALSE(isInputTypeAvailable(0, 0, "NoSuchMode", "Short"));

  std::vector<RANGEINFO> ranges;
  ASSERT_EQ(listCalibrationRanges(0, 0, ranges), 0);
  ASSERT_EQ(ranges.size(), 14u);
  EXPECT_EQ(ranges.front().sRange, "0.005 V");
  EXPECT_EQ(ranges.front().sRangeValue, "0.005 V");
  EXPECT_EQ(ranges.back().sRange, "100 V");

  BalanceCheckState state;
  ASSERT_EQ(prepareTestMap(state, 0, 100000, 3, 100), 0);
  ASSERT_EQ(state.testMap.count(0), 1u);
  const BalanceBoardEntry& board = state.testMap.at(0);
  EXPECT_EQ(board.channels.size(), 8u);
  EXPECT_FALSE(board.info.BoardName.empty());
  const BalanceChannelEntry& channel = board.channels.at(0);
  ASSERT_EQ(channel.rangeGroups.size(), 14u);
  // High-pass values 0 and 1 Hz: AC, then DC.
  const BalanceRangeGroup& tenVolts = channel.rangeGroups.at(10);
  EXPECT_EQ(tenVolts.range, "10 V");
  ASSERT_EQ(tenVolts.testCases.size(), 2u);
  EXPECT_EQ(tenVolts.testCases[0].Coupling, 1);
  EXPECT_EQ(tenVolts.testCases[1].Coupling, 2);
  EXPECT_EQ(tenVolts.testCases[0].ChannelInfo.ChnProps.InputType, "Short");
  EXPECT_EQ(tenVolts.testCases[0].ChannelInfo.ChnProps.Mode, "Voltage");

  // The 4130 LV offers no sensor balance.
  ASSERT_EQ(prepareTestMap(state, 0, 100000, 4, 100), 0);
  EXPECT_TRUE(state.testMap.empty());
  // A board index beyond the board count.
  ASSERT_EQ(prepareTestMap(state, 5, 100000, 3, 100), 0);
  EXPECT_TRUE(state.testMap.empty());
}

TEST_F(BalanceOnA4130Lv, AnAmplifierCaseShortsTheChannelInTheCalibrationMode) {
  BalanceCheckState state;
  ASSERT_EQ(prepareTestMap(state, 0, 2, 3, 100), 0);
  TestCase test = state.testMap.at(0).channels.at(2).rangeGroups.at(10).testCases.at(1);
  EXPECT_EQ(setupChanelOffsetTest(&test), 0);
  EXPECT_FLOAT_EQ(test.Limit, 0.2f);
  for (const auto& [item, expected] :
       {std::pair{"Mode", "Calibration"}, std::pair{"InputType", "Short"}, std::pair{"range", "10 V"}}) {
    std::string value;
    EXPECT_EQ(InternalGetParamStruct_str("BoardId0/AI2", item, value), 0) << item;
    EXPECT_EQ(value, expected) << item;
  }
  EXPECT_EQ(highPassText(1, 0, 2), "1 Hz");
  EXPECT_EQ(highPassText(2, 0, 2), "0 Hz");
}

// A finished amplifier check's documents reach the board's amplifier slots
// and the result table; the sensor slots stay as they were, and a cleared
// slot leaves a board with nothing that passed.
TEST_F(BalanceOnA4130Lv, StoredDocumentsMakeTheResultTable) {
  BalanceCheckState& state = balanceCheckState();
  ASSERT_EQ(prepareTestMap(state, 0, 100000, 3, 100), 0);
  for (auto& [index, channel] : state.testMap.at(0).channels) {
    channel.Done = true;
    for (BalanceRangeGroup& group : channel.rangeGroups) {
      group.Done = true;
      for (TestCase& test : group.testCases) test.Result = index == 1 ? eTR_MeasError : eTR_Success;
    }
  }
  ASSERT_EQ(writeBalanceResults(0, 100000), 0);
  EXPECT_EQ(writeBoardBalanceResults(3, 100000), ERR_BOARD_NOT_FOUND);

  auto table = [](int channel, int type) {
    std::string text;
    EXPECT_EQ(getBalanceCheckResults(0, channel, type, text), 0);
    auto doc = std::make_unique<pugi::xml_document>();
    EXPECT_TRUE(doc->load_string(text.c_str())) << text;
    return doc;
  };
  auto amplifier = table(0, 3);
  pugi::xml_node board = amplifier->child("AmplifierOffset").child("BoardId0");
  EXPECT_STREQ(board.child("Check").attribute("Target").value(), "AI0");
  EXPECT_STREQ(board.child("Check").attribute("Passed").value(), "True");
  EXPECT_STREQ(board.child("Check").child("ID27").attribute("Coupling").value(), "DC");
  EXPECT_STREQ(board.child_value("Passed"), "True");
  EXPECT_STREQ(table(100000, 3)->child("AmplifierOffset").child("BoardId0").child_value("Passed"), "False");
  auto sensor = table(0, 4);
  EXPECT_FALSE(sensor->child("SensorOffset").child("BoardId0").child("Check"));

  clearBalanceResults(0, 0, 3);
  auto cleared = table(0, 3);
  EXPECT_FALSE(cleared->child("AmplifierOffset").child("BoardId0").child("Check"));
  EXPECT_STREQ(cleared->child("AmplifierOffset").child("BoardId0").child_value("Passed"), "False");
  state = BalanceCheckState();
}

// The channels a check arms are those in use; each gets a fresh averager
// and the scan layout of ring 0.
TEST_F(BalanceOnA4130Lv, AdminRecordsFollowTheUsedChannels) {
  for (int c = 0; c < 8; ++c)
    ASSERT_EQ(
        InternalSetParamStruct_str("BoardId0/AI" + std::to_string(c), "Used", c == 0 || c == 3 ? "True" : "False"), 0);
  std::vector<int> numbers{7};
  std::vector<std::string> names{"stale"};
  EXPECT_EQ(GetUsedChannelList(0, numbers, names), 0);
  EXPECT_EQ(numbers, (std::vector<int>{0, 3}));
  EXPECT_EQ(names, (std::vector<std::string>{"AI0", "AI3"}));

  background::AvgDataAcq_tag record;
  record.board = 0;
  EXPECT_EQ(SetupAvgAcqAdminData(0, names, {0}, true, &record), ERR_INTERNAL_ERROR);
  EXPECT_EQ(SetupAvgAcqAdminData(0, names, numbers, true, nullptr), ERR_INTERNAL_ERROR);
  ASSERT_EQ(SetupAvgAcqAdminData(0, names, numbers, true, &record), 0);
  EXPECT_TRUE(record.callerFlag);
  ASSERT_EQ(record.admins.size(), 2u);
  ASSERT_EQ(record.channels.size(), 2u);
  EXPECT_EQ(record.admins.at("AI3").channel, 3);
  ASSERT_TRUE(record.admins.at("AI3").averager);
  EXPECT_TRUE(std::isnan(record.admins.at("AI3").averager->mean())) << "nothing averaged yet";
  EXPECT_EQ(record.channels.at("AI3").channel, 3);
  EXPECT_EQ(record.channels.at("AI3").stride % 4, 0);
}

// One averaging time in scans: 30000 x 71583 overflows 32 bits.
TEST(BalanceAveraging, ScansAreCountedIn64Bits) {
  EXPECT_EQ(averagingScans(30000, 100), 3000);
  EXPECT_EQ(averagingScans(30000, 71583), 2147490);
  EXPECT_EQ(averagingScans(30000, 80000000), 2400000000LL);
  EXPECT_EQ(averagingScans(30000, 0), 0);
}

}  // namespace
