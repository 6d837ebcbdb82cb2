// The open commands on simulated 4130 LV boards in the assembled library,
// in-process: the library's own wiring, its listings, and a stand-in for
// the board's "DefaultConfig" item that counts its calls per board and
// answers what the test asks.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "ApiErrorCodes.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "DataFolders.h"
#include "DocumentCache.h"
#include "InitFunctionRegistrar.h"
#include "InitFunctionTable.h"
#include "KorvaBoardMgr.h"
#include "OpenCommands.h"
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
std::array<std::atomic<int>, kBoards> g_defaultConfigAnswer;

int defaultConfigStandIn(int board, int, const char*) {
  if (board < 0 || board >= kBoards) return ERR_INTERNAL_ERROR;
  ++g_defaultConfigCalls[static_cast<std::size_t>(board)];
  return g_defaultConfigAnswer[static_cast<std::size_t>(board)].load();
}

void registerDefaultConfigStandIn(PropertyTableBuilder& tables) {
  static const PropertyTableEntry rows[] = {
      {callSpec<SetterForm1>(&defaultConfigStandIn), kNoCall, "DefaultConfig"},
  };
  tables.add(TargetKind::BoardInfo, rows);
}

// The tables are built once per process: this build, before the library's
// wiring runs, holds only the stand-in.
class StandInTables : public ::testing::Environment {
 public:
  void SetUp() override { ASSERT_TRUE(buildPropertyTables({registerDefaultConfigStandIn})); }
};
const auto* const standInTables = ::testing::AddGlobalTestEnvironment(new StandInTables);

// The listed family's init function: what it does is not the open's concern.
int familyInitStandIn(int) { return ERR_NONE; }

class OpenCommands : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    for (int i = 0; i < kBoards; ++i) {
      g_defaultConfigCalls[static_cast<std::size_t>(i)] = 0;
      g_defaultConfigAnswer[static_cast<std::size_t>(i)] = ERR_NONE;
    }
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
  void startDriver(bool pooled = false) {
    if (pooled) {
      ASSERT_EQ(korva_test::setThreadSetting("enabled", "true"), 0);
      ASSERT_EQ(korva_test::setThreadSetting("poolsize", "2"), 0);
    }
    std::int32_t boards = 0;
    ASSERT_EQ(VeMaDriverInit(&boards), 0);
    ASSERT_EQ(boards, -kBoards);
    ASSERT_EQ(KorvaMain::getInstance().workerPool().isRunning(), pooled);
    // After the start: the library's wiring has registered its functions.
    ASSERT_TRUE(board_init::registerInitFunction("initKorva_4130LV", &familyInitStandIn));
    // The board objects' own checks at the start open and close the boards
    // on the way: what they applied is not the open command's concern.
    for (auto& count : g_defaultConfigCalls) count = 0;
  }
  static int openState(int board) {
    std::int32_t state = -1;
    EXPECT_EQ(VeMaGetParam_i32(board, CMD_OPEN_BOARD, &state), 0);
    return state;
  }
  static int calls(int board) { return g_defaultConfigCalls[static_cast<std::size_t>(board)].load(); }
};

TEST_F(OpenCommands, AnOpenAppliesTheDefaultConfigurationOnce) {
  ASSERT_NO_FATAL_FAILURE(startDriver());
  EXPECT_EQ(openState(0), 0);
  EXPECT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  EXPECT_EQ(openState(0), 1);
  EXPECT_EQ(calls(0), 1);
  // An open board is not initialised again.
  EXPECT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  EXPECT_EQ(calls(0), 1);
  EXPECT_EQ(openState(1), 0) << "the other board stays closed";
  EXPECT_EQ(CmdGetOpenBoardState(0, CMD_OPEN_BOARD, nullptr), ERR_PARAM_INVALID);
}

TEST_F(OpenCommands, WhatTheOpenAnswersBeyondSuccess) {
  struct Case {
    const char* name;
    std::int32_t initError;
    std::int32_t hwTestState;
    std::int32_t defaultConfig;
    int expected;
    int expectedOpen;
    int expectedDefaultConfigCalls;
  };
  const Case cases[] = {
      // A board whose EEPROM description could not be read opens, and says so.
      {"recorded initialisation error", ERROR_BASE_EEPROM_READ, 0, ERR_NONE, ERROR_BASE_EEPROM_READ, 1, 1},
      {"critical hardware test", 0, ERR_HW_TEST_CRITICAL, ERR_NONE, ERR_HW_TEST_CRITICAL, 0, 0},
      // The default configuration's failure is the open's; the board is open.
      {"refused default configuration", 0, 0, ERR_SET_VALUE, ERR_SET_VALUE, 1, 1},
      {"warning of the default configuration", 0, 0, -1, -1, 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(startDriver());
    g_defaultConfigCalls[0] = 0;
    g_defaultConfigAnswer[0] = c.defaultConfig;
    g_boardProps[0].TypeInfo.BaseEEPromResult = c.initError;
    getBoardMgr().part<BoardIdentity>(0)->setHWTestResult(c.hwTestState);
    EXPECT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD, 0), c.expected);
    EXPECT_EQ(openState(0), c.expectedOpen);
    EXPECT_EQ(calls(0), c.expectedDefaultConfigCalls);
    VeMaDriverDeInit();
  }
}

TEST_F(OpenCommands, OpenAllAnswersAFailingBoardWithAndWithoutThePool) {
  for (bool pooled : {false, true}) {
    SCOPED_TRACE(pooled ? "on the pool" : "one after another");
    ASSERT_NO_FATAL_FAILURE(startDriver(pooled));
    g_defaultConfigAnswer[1] = ERR_SET_VALUE;
    EXPECT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD_ALL, 0), ERR_SET_VALUE);
    for (int board = 0; board < kBoards; ++board) {
      EXPECT_EQ(openState(board), 1) << "board " << board;
      EXPECT_EQ(calls(board), 1) << "board " << board;
    }
    // Every board open: nothing runs again.
    g_defaultConfigAnswer[1] = ERR_NONE;
    EXPECT_EQ(VeMaSetParam_i32(0, CMD_OPEN_BOARD_ALL, 0), 0);
    EXPECT_EQ(calls(1), 1);
    VeMaDriverDeInit();
    if (pooled) korva_test::setThreadSetting("enabled", "false");
    for (auto& count : g_defaultConfigCalls) count = 0;
  }
}

}  // namespace
