// Discovery, board lookup and the fresh boards of the board manager.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

#include "ApiLogSettings.h"
#include "BreskAccess.h"
#include "KorvaBoard.h"
#include "board_fixture.h"
#include "korva_core/DriverState.h"
#include "uni/singleton.h"

namespace korva_test {
namespace {

class BoardMgrTest : public BoardFixture {};

TEST_F(BoardMgrTest, DiscoveryTakesBoardsIntoUseByEnclosureAndSlot) {
  makeSlottedBoards({5, 7, 3});
  setEnclosures({{10, 1}, {11, 0}, {12, 0}});

  ASSERT_TRUE(getBoardMgr().initBoards(typeReader, slotReader));
  EXPECT_EQ(getDeviceAccessMode(), DEVICE_ACCESS_DRIVER);
  ASSERT_EQ(g_boardCount, 3);
  const struct { int chassis, slot, device, bus; } expected[] = {{0, 3, 2, 12}, {0, 7, 1, 11}, {1, 5, 0, 10}};
  for (int i = 0; i < 3; ++i) {
    const BOARD_PROP& record = g_boardProps[i];
    SCOPED_TRACE(i);
    EXPECT_EQ(record.SystemInfo.ChassisNo, expected[i].chassis);
    EXPECT_EQ(record.SystemInfo.SlotNo, expected[i].slot);
    EXPECT_EQ(record.DeviceIndex, expected[i].device);
    EXPECT_EQ(record.SystemInfo.PCIBusNo, expected[i].bus) << "the location follows the record's device";
    EXPECT_STREQ(record.DriverName, "KorvaPxi");
    EXPECT_EQ(record.UpdateState.BoardPresent, 1u);
    EXPECT_EQ(getBoardMgr().getBoard(i)->getRawBoard(), &g_boardProps[i]) << "a found board keeps its record";
  }
}

// The discovery lines name each board's device, and discovery flushes the
// logs: the lines are in the file while logging still runs (a normal log
// writes in the background and would otherwise keep them buffered).
TEST_F(BoardMgrTest, DiscoveryNamesTheDevicesAndFlushesTheLogs) {
  makeSlottedBoards({4});
  setEnclosures({{10, 0}});
  ASSERT_EQ(initApiLogging(), 0);
  ASSERT_EQ(setLogType(LogTypeNormal), 0);
  ASSERT_TRUE(getBoardMgr().initBoards(typeReader, slotReader));
  const std::string name(g_boardProps[0].DeviceName,
                         strnlen(g_boardProps[0].DeviceName, sizeof(BOARD_PROP::DeviceName)));
  EXPECT_FALSE(name.empty());
  const std::string line = "Board: 0, Slot: 4, Dev: " + name;
  std::string log;
  for (int attempt = 0; attempt < 100 && log.find(line) == std::string::npos; ++attempt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    std::ifstream in(root() / "PublicDocuments" / "Velmaris" / "Korva" / "LogFiles" / "VeMaKorva.log");
    log.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  shutdownApiLogging();
  EXPECT_NE(log.find(line), std::string::npos) << log;
}

struct CutCase {
  int boards;
  std::uint32_t mode;
  int expectedCount;
  int unknownRecord;  // where the board on bus 10 (no known enclosure) ends up
  int expectedChassisOfUnknown;
};

class BoardCutTest : public BoardFixture, public testing::WithParamInterface<CutCase> {};

TEST_P(BoardCutTest, BoardsOutsideKnownEnclosuresAreCutOnlyUnderOtherModes) {
  const CutCase& c = GetParam();
  makeSlottedBoards(std::vector<std::uint32_t>(static_cast<std::size_t>(c.boards), 4));
  setEnclosures({{11, 0}});
  getEnclosureMgr().setEnumerationMode(static_cast<std::int32_t>(c.mode));
  EXPECT_TRUE(getBoardMgr().initBoards(typeReader, slotReader));
  EXPECT_EQ(g_boardCount, c.expectedCount);
  EXPECT_EQ(g_boardProps[c.unknownRecord].SystemInfo.PCIBusNo, 10);
  EXPECT_EQ(g_boardProps[c.unknownRecord].SystemInfo.ChassisNo, c.expectedChassisOfUnknown);
}

INSTANTIATE_TEST_SUITE_P(Modes, BoardCutTest,
                         testing::Values(CutCase{2, 1, 1, 1, -1},   // sorted last and cut
                                         CutCase{1, 1, 1, 0, -1},   // a single board is neither sorted nor cut
                                         CutCase{2, 2, 2, 0, 0}));  // bit 1 alone: enclosure 0

TEST_F(BoardMgrTest, ABoardThatFailsTheResetWalkIsLeftOut) {
  makeSlottedBoards({2, 3});
  setEnclosures({{10, 0}, {11, 0}});
  boards[0]->failCall(KORVA_PCI_BOARD_RESET);
  ASSERT_TRUE(getBoardMgr().initBoards(typeReader, slotReader));
  ASSERT_EQ(g_boardCount, 1);
  EXPECT_EQ(g_boardProps[0].DeviceIndex, 1);
  EXPECT_EQ(g_boardProps[0].SystemInfo.PCIBusNo, 11);
  EXPECT_EQ(g_boardProps[1].UpdateState.BoardPresent, 0u) << "the left-over record names no board";
  EXPECT_EQ(getBoardMgr().getBoard(1)->getRawBoard(), nullptr) << "index 1 is no board any more";
}

TEST_F(BoardMgrTest, WithoutBoardDevicesDiscoveryFindsNothing) {
  MachineBuilder().write();
  EXPECT_FALSE(getBoardMgr().initBoards(typeReader, slotReader));
  EXPECT_EQ(getDeviceAccessMode(), DEVICE_ACCESS_SIMULATOR);
  EXPECT_LE(g_boardCount, 0);
}

TEST_F(BoardMgrTest, TheEnvironmentForcesOneBreskModuleInNoDeviceMode) {
  MachineBuilder().write();
  setenv("VEMA_BASE_MODEL", "40000000", 1);
  ASSERT_TRUE(getBoardMgr().initBoards(typeReader, slotReader));
  EXPECT_EQ(getDeviceAccessMode(), DEVICE_ACCESS_NO_DEVICE);
  ASSERT_EQ(g_boardCount, 1);
  const BOARD_PROP& record = g_boardProps[0];
  EXPECT_STREQ(record.DriverName, "BRESK");
  EXPECT_EQ(record.SystemInfo.ChassisNo, 0);
  EXPECT_EQ(record.SystemInfo.SlotNo, 2);
  EXPECT_EQ(record.TypeInfo.FPGAType, 0x40000000u);
  EXPECT_TRUE(record.NoDeviceAccess);
  EXPECT_EQ(record.DeviceIndex, 0);
  EXPECT_EQ(getBoardMgr().getBoard(0)->getRawBoard(), &record);
}

TEST_F(BoardMgrTest, BaseModelTextsThatForceNoModule) {
  MachineBuilder().write();
  for (const char* text : {"zz", "0", ""}) {
    SCOPED_TRACE(text);
    setenv("VEMA_BASE_MODEL", text, 1);
    EXPECT_EQ(breskBaseModelFromEnvironment(), 0u);
    EXPECT_FALSE(getBoardMgr().initBoards(typeReader, slotReader)) << "discovery goes on with the board driver";
  }
}

TEST_F(BoardMgrTest, IndicesOutsideTheFoundBoardsGiveTheEmptyBoard) {
  makeSlottedBoards({2, 3});
  setEnclosures({{10, 0}, {11, 0}});
  ASSERT_TRUE(getBoardMgr().initBoards(typeReader, slotReader));
  KorvaBoardMgr& manager = getBoardMgr();
  for (int index : {-1, 2, 128, 1000}) {
    SCOPED_TRACE(index);
    auto board = manager.getBoard(index);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->getRawBoard(), nullptr);
    EXPECT_FALSE(manager.isValidBoard(index));
  }
  EXPECT_EQ(manager.boardAt(128)->getRawBoard(), &g_boardProps[128]) << "the virtual board";
  EXPECT_THROW(manager.boardAt(129), std::out_of_range);
  EXPECT_THROW(manager.getSimulationInfo(-1), std::out_of_range);
}

// What a caller writes into the empty board of one index reaches nobody:
// neither another index outside the boards nor a later look-up of the same.
TEST_F(BoardMgrTest, WritesThroughTheEmptyBoardReachNoOtherCaller) {
  makeSlottedBoards({2});
  setEnclosures({{10, 0}});
  ASSERT_TRUE(getBoardMgr().initBoards(typeReader, slotReader));
  KorvaBoardMgr& manager = getBoardMgr();
  manager.getBoard(-1)->setNames("Written", "Through -1");
  manager.getBoard(-1)->getBoardConfigXML()->append_child("Left");
  for (int index : {-1, 1, 500}) {
    SCOPED_TRACE(index);
    auto board = manager.getBoard(index);
    EXPECT_EQ(board->getDisplayName(), "");
    EXPECT_EQ(board->getInternalName(), "");
    EXPECT_FALSE(board->getBoardConfigXML()->first_child());
  }
  EXPECT_EQ(manager.getBoard(0)->getDisplayName(), "") << "the found board is untouched";
}

TEST_F(BoardMgrTest, TheManagerIsReachedOnlyWhileItExists) {
  releaseBoardMgr();
  try {
    getBoardMgr();
    FAIL() << "no manager";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Singleton not instantiated");
  }
  createBoardMgr();
}

// The simulation records are written before discovery and read after the
// simulated boards were installed: discovery keeps them, re-binding moves
// each with the board record installed from it, and only a reset or fresh
// boards empty them.
TEST_F(BoardMgrTest, SimulationRecordsLiveThroughDiscoveryAndRebinding) {
  KorvaBoardMgr& manager = getBoardMgr();
  for (int i = 0; i < 2; ++i) {
    manager.getSimulationInfo(i)->setBoardName("Unknown Simulated");
    manager.getSimulationInfo(i)->connectorBlock = "block" + std::to_string(i);
  }
  manager.getSimulationInfo(kVirtualBoardIndex)->connectorBlock = "virtual";

  makeSlottedBoards({4});
  setEnclosures({{10, 0}});
  ASSERT_TRUE(manager.initBoards(typeReader, slotReader));
  EXPECT_EQ(manager.getSimulationInfo(0)->connectorBlock, "block0") << "discovery clears, the record stays";

  // Installed records in the reverse order of their slots.
  g_boardCount = 2;
  for (int i = 0; i < 2; ++i) {
    g_boardProps[i].SystemInfo.ChassisNo = 0;
    g_boardProps[i].SystemInfo.SlotNo = 6 - i;
  }
  manager.rebindBoards();
  EXPECT_EQ(g_boardProps[0].SystemInfo.SlotNo, 5);
  EXPECT_EQ(manager.getSimulationInfo(0)->connectorBlock, "block1") << "the record follows its board";
  EXPECT_EQ(manager.getSimulationInfo(1)->connectorBlock, "block0");
  EXPECT_EQ(manager.getSimulationInfo(kVirtualBoardIndex)->connectorBlock, "virtual");

  manager.resetSimulationInfo();
  EXPECT_FALSE(manager.getSimulationInfo(1)->isFilled());
  EXPECT_EQ(manager.getSimulationInfo(kVirtualBoardIndex)->connectorBlock, "");
  manager.getSimulationInfo(0)->setBoardName("Unknown Simulated");
  manager.createBoards();
  EXPECT_FALSE(manager.getSimulationInfo(0)->isFilled()) << "fresh boards, fresh records";
}

TEST_F(BoardMgrTest, FreshBoardsAfterDiscoveryEmptyEveryRecord) {
  makeSlottedBoards({4});
  setEnclosures({{10, 0}});
  EXPECT_TRUE(getBoardMgr().initBoards(typeReader, slotReader));
  EXPECT_EQ(g_boardCount, 1);
  getBoardMgr().createBoards();
  EXPECT_EQ(g_boardCount, 0);
  EXPECT_STREQ(g_boardProps[0].DriverName, "") << "fresh records";
}

}  // namespace
}  // namespace korva_test
