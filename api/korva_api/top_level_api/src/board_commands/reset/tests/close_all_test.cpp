// The close-all, reset-all and reinit commands on two simulated 4130 LV
// boards in the assembled library, in-process: the library's own wiring,
// its listings, and stand-ins for the board's "DefaultConfig" and
// "ConfigFile" items that count their calls per board.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>

#include "ApiErrorCodes.h"
#include "BoardLifecycle.h"
#include "BoardProp.h"
#include "CloseCommands.h"
#include "DocumentCache.h"
#include "InitFunctionRegistrar.h"
#include "InitFunctionTable.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "api_configuration.h"
#include "korva_main/KorvaMain.h"
#include "korva_test/plat_root.h"
#include "simulated_4130_lv.h"
#include "uni/thread_pool.h"
#include "vmpxi_api.h"

namespace {

constexpr int kBoards = 2;
std::array<std::atomic<int>, kBoards> g_defaultConfigCalls;
std::array<std::atomic<int>, kBoards> g_configFileCalls;

int defaultConfigStandIn(int board, int, const char*) {
  if (board < 0 || board >= kBoards) return ERR_INTERNAL_ERROR;
  ++g_defaultConfigCalls[static_cast<std::size_t>(board)];
  return ERR_NONE;
}

int configFileStandIn(int board, int, std::string&) {
  if (board < 0 || board >= kBoards) return ERR_INTERNAL_ERROR;
  ++g_configFileCalls[static_cast<std::size_t>(board)];
  return ERR_NONE;
}

void registerBoardStandIns(PropertyTableBuilder& tables) {
  static const PropertyTableEntry rows[] = {
      {callSpec<SetterForm1>(&defaultConfigStandIn), kNoCall, "DefaultConfig"},
      {kNoCall, callSpec<GetterForm1>(&configFileStandIn), "ConfigFile"},
  };
  tables.add(TargetKind::BoardInfo, rows);
}

// The tables are built once per process: this build, before the library's
// wiring runs, holds only the stand-ins.
class StandInTables : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(buildPropertyTables({registerBoardStandIns})); }
};
const auto* const standInTables = ::testing::AddGlobalTestEnvironment(new StandInTables);

int familyInitStandIn(int) { return ERR_NONE; }

class CloseAll : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    resetCounts();
    ASSERT_TRUE(korva_test::writeApiConfiguration(korva_test::simulated4130LvConfiguration(kBoards)));
    DocumentCache::CreateInstance(KORVA_LISTING_FOLDER);
  }
  void TearDown() override {
    VeMaDriverDeInit();
    // The family's own function again, for the next start.
    board_init::restoreStaticInitFunctions();
    korva_test::setThreadSetting("enabled", "false");
    korva_test::PlatRootFixture::TearDown();
  }
  static void resetCounts() {
    for (int i = 0; i < kBoards; ++i) {
      g_defaultConfigCalls[static_cast<std::size_t>(i)] = 0;
      g_configFileCalls[static_cast<std::size_t>(i)] = 0;
    }
  }
  void startDriver(bool pooled) {
    ASSERT_EQ(korva_test::setThreadSetting("enabled", pooled ? "true" : "false"), 0);
    if (pooled) {
      ASSERT_EQ(korva_test::setThreadSetting("poolsize", "2"), 0);
    }
    std::int32_t boards = 0;
    ASSERT_EQ(VeMaDriverInit(&boards), 0);
    ASSERT_EQ(boards, -kBoards);
    ASSERT_EQ(KorvaMain::getInstance().workerPool().isRunning(), pooled);
    ASSERT_TRUE(board_init::registerInitFunction("initKorva_4130LV", &familyInitStandIn));
  }
  static int openState(int board) {
    std::int32_t state = -1;
    EXPECT_EQ(VeMaGetParam_i32(board, CMD_OPEN_BOARD, &state), 0);
    return state;
  }
};

TEST_F(CloseAll, AnswersABoardThatWasNotOpenWithAndWithoutThePool) {
  for (bool pooled : {false, true}) {
    SCOPED_TRACE(pooled ? "on the pool" : "one after another");
    ASSERT_NO_FATAL_FAILURE(startDriver(pooled));
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    // Whatever the reset of board 0 answers, board 1 comes last.
    EXPECT_EQ(VeMaSetParam_i32(0, CMD_CLOSE_BOARD_ALL, 0), WARNING_BOARD_NOT_OPEN);
    EXPECT_EQ(openState(0), 0);
    EXPECT_EQ(openState(1), 0);
    EXPECT_EQ(VeMaSetParam_i32(0, CMD_RESET_BOARD_ALL, 0), 0) << "no board open: nothing to reset";
    VeMaDriverDeInit();
  }
}

TEST_F(CloseAll, TheDriverStopClosesEveryOpenBoard) {
  for (bool pooled : {false, true}) {
    SCOPED_TRACE(pooled ? "on the pool" : "one after another");
    resetCounts();
    ASSERT_NO_FATAL_FAILURE(startDriver(pooled));
    ASSERT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD_ALL, 0), 0);
    // The configuration is stored at the close once a reset made it valid.
    for (int board = 0; board < kBoards; ++board) g_boardProps[board].LogicalResetDone = true;
    EXPECT_EQ(VeMaDriverDeInit(), 0);
    for (int board = 0; board < kBoards; ++board) EXPECT_EQ(g_configFileCalls[board].load(), 1) << "board " << board;
  }
}

TEST_F(CloseAll, AReinitReopensTheBoard) {
  ASSERT_NO_FATAL_FAILURE(startDriver(false));
  // A closed board is not closed first and is opened after its reload
  // (the board object's own checks of the reload may open and close it
  // on the way).
  EXPECT_LE(CmdReinitBoard(1, CMD_BOARD_REINIT, 0), 0);
  EXPECT_EQ(openState(1), 1);
  EXPECT_GE(g_defaultConfigCalls[1].load(), 1);
  EXPECT_EQ(openState(0), 0) << "the other board is left alone";
}

}  // namespace
