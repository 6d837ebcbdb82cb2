// The run of a balance check over recording rows: two open boards over the
// board driver model whose numeric commands and string items (acquisition,
// AI and board items) are answered from tables and recorded in one call
// list ("set(0,0x3,0)", "0:AcqProp/SampleRate=30000", "0:AcqProp/SampleRate?").
// Shows the set-up of a board the check starts, the counts of a round on a
// board that already holds scans, the end of a board that cannot be set up,
// and the finalisation of a board with linked boards.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BackgroundAverage.h"
#include "BackgroundMeasurementState.h"
#include "BalanceChecksAI.h"
#include "BoardAdapters.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "KorvaBoard.h"
#include "NumericTableBuilder.h"
#include "PropertyTable.h"
#include "SavedBoardConfigs.h"
#include "TargetInfo.h"
#include "board_fixture.h"
#include "korva_core/Seams.h"

namespace {

using namespace balance;
using Calls = std::vector<std::string>;

// What the rows answer and what they saw.
struct Rows {
  Calls calls;
  std::map<std::string, std::string> texts;  // "<board>:<where>/<item>"
  std::map<std::uint32_t, std::int32_t> numbers;
};
Rows& rows() {
  static Rows instance;
  return instance;
}

std::string textKey(const TargetInfo& target, const TargetInfo& subTarget, const char* item) {
  const std::string where =
      subTarget.kind == TargetKind::AI ? subTarget.text + std::to_string(subTarget.nNo) : subTarget.text;
  return fmt::format("{}:{}/{}", target.nNo, where, item);
}

int recordTextSet(const TargetInfo& target, const TargetInfo& subTarget, const char* item, const char* value) {
  const std::string key = textKey(target, subTarget, item);
  rows().calls.push_back(key + "=" + value);
  rows().texts[key] = value;
  return 0;
}

int recordTextGet(const TargetInfo& target, const TargetInfo& subTarget, const char* item, std::string& value) {
  const std::string key = textKey(target, subTarget, item);
  rows().calls.push_back(key + "?");
  value = rows().texts[key];
  return 0;
}

void registerTextRows(PropertyTableBuilder& tables) {
  static constexpr Fanout kPass{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
  static constexpr PropertyTableEntry kRows[] = {
      {callSpec(&recordTextSet, kPass), callSpec(&recordTextGet, kPass), "", kMatchExact, 1},
  };
  for (const std::int32_t kind : {TargetKind::AcqProp, TargetKind::AI, TargetKind::BoardInfo}) tables.add(kind, kRows);
}

void registerNumberRows(korva_dispatch::NumericTableBuilder& b) {
  namespace kd = korva_dispatch;
  const auto set = [](const kd::SetCall& a) {
    rows().calls.push_back(fmt::format("set({},{:#x},{})", a.board, a.code, a.value));
    return 0;
  };
  const auto get = [](const kd::GetCall& a) {
    *a.value = rows().numbers[a.code];
    return 0;
  };
  for (const std::uint16_t code : {0x0003, 0x0004, 0x0005, 0x0010, 0x0011, 0x0102, 0x0107, 0x0600, 0x0601})
    b.set(code, set);
  for (const std::uint16_t code : {0x0025, 0x0102, 0x0107, 0x0600, 0x0601}) b.get(code, get);
}

TestCase amplifierCase(int board, int coupling) {
  TestCase test;
  test.BoardId = board;
  test.ChannelId = 0;
  test.eTestType = kAmplifierBalance;
  test.Coupling = coupling;
  test.ChannelInfo.Range.sRange = "10 V";
  return test;
}

class BalanceRunTest : public korva_test::BoardFixture {
 protected:
  static constexpr int kBoards = 2;

  void SetUp() override {
    BoardFixture::SetUp();
    korva_seams::boardAccess.refill(
        [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
    releaseBoardMgr();
    createBoardMgr();
    makeBoards(kBoards);
    g_boardCount = kBoards;
    for (int b = 0; b < kBoards; ++b) {
      BOARD_PROP& record = g_boardProps[b];
      record.DeviceIndex = b;
      record.UpdateState.BoardPresent = 1;
      record.FeatureInfo.Declared.AI = 1;
      record.FeatureInfo.Board.MaxChannelCountAI = 1;
      ASSERT_TRUE(RtOpen(b));
    }
    korva_seams::ParamUpdateChannelAI.refill([](int b, int channel) {
      rows().calls.push_back(fmt::format("set({},0x17,{})", b, channel));
      return 0;
    });
    korva_seams::BaseEEProm2SelfCalEEProm.refill([](int b) {
      rows().calls.push_back(fmt::format("set({},0x403,0)", b));
      return 0;
    });
    buildPropertyTables({&registerTextRows});
    korva_dispatch::installNumericRows({&registerNumberRows});
    rows() = Rows{};
    balanceCheckState() = BalanceCheckState{};
    balanceConfigStore().clear();
  }
  void TearDown() override {
    for (int b = 0; b < kBoards; ++b) {
      BackgroundMeasurementState& record = block(b);
      record.setFreeSamplesCallback(nullptr);
      record.setCompletion(nullptr, nullptr);
      record.setAbnormalTermination(nullptr, nullptr);
      record.setDrainFailureTermination(nullptr);
      record.clearOtherBoards();
      record.setDataAcq(nullptr);
      background::getBackgroundAvgState(b) = background::AvgDataAcq_tag{};
      RtClose(b);
    }
    korva_dispatch::installNumericRows({});
    balanceCheckState() = BalanceCheckState{};
    balanceConfigStore().clear();
    BoardFixture::TearDown();
  }

  BackgroundMeasurementState& block(int b) { return board(b).getBackgroundMeasurementState(); }

  // The amplifier check of channel 0 of the board: a range group with an
  // AC and a DC case, and one with a DC case; averaging 100 ms.
  static BalanceBoardEntry& mapBoard(int b) {
    BalanceCheckState& state = balanceCheckState();
    state.eTestType = kAmplifierBalance;
    state.averagingMs = 100;
    BalanceBoardEntry& entry = state.testMap[b];
    BalanceChannelEntry& channel = entry.channels[0];
    channel.BoardNo = b;
    for (const std::vector<int>& couplings : {std::vector<int>{1, 2}, std::vector<int>{2}}) {
      BalanceRangeGroup& group = channel.rangeGroups.emplace_back();
      group.BoardNo = b;
      group.range = "10 V";
      for (const int coupling : couplings) group.testCases.push_back(amplifierCase(b, coupling));
    }
    return entry;
  }
  static std::vector<std::uint32_t> results(int b) {
    std::vector<std::uint32_t> found;
    for (const BalanceRangeGroup& group : balanceCheckState().testMap.at(b).channels.at(0).rangeGroups)
      for (const TestCase& test : group.testCases) found.push_back(test.Result);
    return found;
  }
  static bool contains(const Calls& calls, const std::string& call) {
    return std::find(calls.begin(), calls.end(), call) != calls.end();
  }
  // The board's configuration as the check saved it.
  static void saveConfig(int b) { balanceConfigStore()[b] = BoardConfigEntry{fmt::format("<Config{}/>", b)}; }
  static std::string restored(int b) { return fmt::format("{}:/Config=<Config{}/>", b, b); }
};

// The set-up of a board the check starts: reset, the check's channels in
// use, slave with internal clock and trigger at 30000 Hz, and one averaging
// time per block in 50 blocks; a board whose map entry names channels
// without range group keeps its geometry.
TEST_F(BalanceRunTest, AStartedBoardIsSetUpForTheCheck) {
  const Calls head = {"set(0,0x3,0)",
                      "set(0,0x10,0)",
                      "0:AcqProp/OperationMode=Slave",
                      "0:AcqProp/ExtClk=False",
                      "0:AcqProp/ExtTrigger=False",
                      "0:AcqProp/SampleRate=30000",
                      "set(0,0x11,0)",
                      "0:AcqProp/SampleRate?"};
  Calls withGroups = head;
  withGroups.insert(withGroups.begin() + 1, "0:AI0/Used=True");
  for (const char* tail : {"set(0,0x102,3000)", "set(0,0x107,50)", "set(0,0x11,0)"}) withGroups.push_back(tail);

  mapBoard(0);
  EXPECT_EQ(setupAcquisition(0, 100), 0);
  EXPECT_EQ(rows().calls, withGroups);

  rows().calls.clear();
  balanceCheckState().testMap.at(0).channels.at(0).rangeGroups.clear();
  EXPECT_EQ(setupAcquisition(0, 100), 0);
  EXPECT_EQ(rows().calls, head) << "no channel to measure: no geometry change";

  rows().calls.clear();
  g_boardProps[0].AcqRunning = true;
  EXPECT_EQ(setupAcquisition(0, 100), ERR_DAQ_ALREADY_STARTED);
  EXPECT_TRUE(rows().calls.empty()) << "an acquiring board is left as it is";
  g_boardProps[0].AcqRunning = false;
  EXPECT_EQ(setupAcquisition(129, 100), ERR_BOARD_NOT_FOUND);
}

// With 1200 scans already in the buffer and blocks of 3000 at 30000 Hz, a
// round of 100 ms skips the scans waiting, one block and one averaging time
// (3000 + 1200 + 3000), then averages 3000 scans.
TEST_F(BalanceRunTest, ARoundSkipsTheWaitingScansABlockAndOneAveragingTime) {
  mapBoard(0);
  rows().texts["0:AcqProp/SampleRate"] = "30000";
  rows().numbers[0x0025] = 1200;
  rows().numbers[0x0102] = 3000;
  armBoard(0, {"AI0"}, {0}, true);

  background::AvgDataAcq_tag& record = background::getBackgroundAvgState(0);
  const background::BackGroundAvgState& state = record.channels.at("AI0");
  EXPECT_EQ(state.settlingNeeded, 7200u);
  EXPECT_EQ(state.settlingTaken, 0u);
  EXPECT_EQ(state.measurementNeeded, 3000u);
  EXPECT_EQ(state.measurementTaken, 0u);
  EXPECT_EQ(block(0).freeSamplesCallback(), &background::BackgroundAvgAcq_v2) << "armed";
  EXPECT_EQ(block(0).dataAcq(), &record);
  EXPECT_EQ(results(0), (std::vector<std::uint32_t>{eTR_InProgress, eTR_Pending, eTR_Pending}));
  EXPECT_EQ(record.admins.at("AI0").testCase,
            &balanceCheckState().testMap.at(0).channels.at(0).rangeGroups[0].testCases[0]);
}

// A board that cannot be armed for its round (a sample rate that is no
// number, averaging records that cannot be set up) ends the round's case as
// a set-up error and the others as not performed, and is finalised at once:
// disarmed, stopped and restored.
struct UnarmableCase {
  const char* name;
  const char* rate;
  std::vector<int> channels;
};

class UnarmableBoard : public BalanceRunTest, public ::testing::WithParamInterface<UnarmableCase> {};

TEST_P(UnarmableBoard, EndsItsRoundAsSetUpErrorAndIsFinalised) {
  mapBoard(0);
  saveConfig(0);
  rows().texts["0:AcqProp/SampleRate"] = GetParam().rate;
  rows().numbers[0x0102] = 3000;
  armBoard(0, {"AI0"}, GetParam().channels, true);

  EXPECT_EQ(results(0), (std::vector<std::uint32_t>{eTR_SetupError, eTR_NotPerformed, eTR_NotPerformed}));
  EXPECT_EQ(block(0).freeSamplesCallback(), nullptr) << "disarmed";
  EXPECT_EQ(block(0).dataAcq(), nullptr);
  EXPECT_TRUE(contains(rows().calls, "set(0,0x5,0)")) << "stopped";
  EXPECT_TRUE(contains(rows().calls, restored(0)));
  EXPECT_EQ(balanceConfigStore().count(0), 0u);
  EXPECT_FALSE(hasPendingTestCase(0));
}

INSTANTIATE_TEST_SUITE_P(Failures, UnarmableBoard,
                         ::testing::Values(UnarmableCase{"RateNoNumber", "abc", {0}},
                                           UnarmableCase{"AdminRecordsRefused", "30000", {}}),
                         [](const auto& info) { return std::string(info.param.name); });

// A started board with a linked board finishes first: it is neither
// stopped nor restored and stays armed. The linked board's end takes it off
// the list; the next finalisation stops, restores and disarms the board.
TEST_F(BalanceRunTest, AStartedBoardWithLinkedBoardsEndsAfterItsLastLinkedBoard) {
  for (int b = 0; b < kBoards; ++b) {
    for (auto& [c, channel] : mapBoard(b).channels) {
      channel.Done = true;
      for (BalanceRangeGroup& group : channel.rangeGroups) {
        group.Done = true;
        for (TestCase& test : group.testCases) test.Result = eTR_Success;
      }
    }
    saveConfig(b);
    background::AvgDataAcq_tag& record = background::getBackgroundAvgState(b);
    record.board = b;
    record.callerFlag = true;
    block(b).setDataAcq(&record);
    block(b).setFreeSamplesCallback(&background::BackgroundAvgAcq_v2);
  }
  block(0).setOtherBoards({1});
  auto finish = [](int b) {
    rows().calls.clear();
    return BalanceAIProcessingFunc(nullptr, 1, &background::getBackgroundAvgState(b), &background::BackgroundAvgAcq_v2,
                                   &AbnormalBackgroundTermination, nullptr);
  };

  EXPECT_EQ(finish(0), 0);
  EXPECT_FALSE(contains(rows().calls, "set(0,0x5,0)"));
  EXPECT_FALSE(contains(rows().calls, restored(0)));
  EXPECT_NE(block(0).freeSamplesCallback(), nullptr) << "still armed for its linked board";

  EXPECT_EQ(finish(1), 0);
  EXPECT_TRUE(contains(rows().calls, "set(1,0x5,0)"));
  EXPECT_TRUE(contains(rows().calls, restored(1)));
  EXPECT_TRUE(block(0).otherBoards().empty()) << "the linked board left the list";
  EXPECT_EQ(block(1).freeSamplesCallback(), nullptr);

  EXPECT_EQ(finish(0), 0);
  EXPECT_TRUE(contains(rows().calls, "set(0,0x5,0)"));
  EXPECT_TRUE(contains(rows().calls, restored(0)));
  EXPECT_EQ(block(0).freeSamplesCallback(), nullptr);
}

// A drain that ends abnormally (an overwritten ring on a loaded machine)
// ends the board's and its linked boards' cases: the check then reads as
// finished, not as running for ever.
TEST_F(BalanceRunTest, AnAbnormalEndFinishesTheBoardsCases) {
  for (int b = 0; b < kBoards; ++b) {
    for (auto& [c, channel] : mapBoard(b).channels)
      for (BalanceRangeGroup& group : channel.rangeGroups)
        for (TestCase& test : group.testCases) test.Result = eTR_Pending;
    saveConfig(b);
    background::AvgDataAcq_tag& record = background::getBackgroundAvgState(b);
    record.board = b;
    record.callerFlag = true;
    block(b).setDataAcq(&record);
  }
  block(0).setOtherBoards({1});
  ASSERT_GT(countRemainingTestCases(), 0);
  AbnormalBackgroundTermination(nullptr, 0, ERR_BUFFER_OVERWRITE);
  EXPECT_EQ(countRemainingTestCases(), 0);
  for (int b = 0; b < kBoards; ++b) {
    EXPECT_FALSE(hasPendingTestCase(b)) << b;
    EXPECT_TRUE(contains(rows().calls, restored(b))) << b;
  }
}

}  // namespace
