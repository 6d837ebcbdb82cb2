// The simulation of the library's own boards: the start words come from the
// board record, the message channels are in place once a board is
// simulated, and the board objects' reset reaches the simulated board.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <vector>

#include "../src/LibraryBoards.h"
#include "ApiReturnCode.h"
#include "KorvaBoardMgr.h"
#include "acq_sim/PerformanceCounter.h"
#include "korva_core/Seams.h"
#include "system_sim/LibraryBoardSimulation.h"
#include "system_sim/SimDevEntries.h"
#include "system_sim/SimulatorSingleton.h"

namespace sim {
namespace {

// Queues what the host sends and gives it back unchanged as received frames.
struct LoopBackCan : IfSimCanBackend {
  std::deque<std::vector<std::uint8_t>> queued;
  std::uint32_t frameSize() const override { return 32; }
  bool putReplayFrame(std::int32_t, double, const SIMULATION_CAN_FRAME&, std::uint8_t*) override { return false; }
  void resetSimulation() override { queued.clear(); }
  bool hasInjectedFrames() const override { return !queued.empty(); }
  bool takeInjectedFrame(double, std::uint8_t* record) override {
    std::memcpy(record, queued.front().data(), 32);
    queued.pop_front();
    return true;
  }
  void injectFrame(const std::uint8_t* record, std::size_t size) override {
    queued.emplace_back(record, record + size);
  }
  std::pair<std::uint32_t, std::uint32_t> frameTime(const std::uint8_t*) const override { return {0, 0}; }
  bool isChannelOpen(std::int32_t) const override { return true; }
  bool isChannelEnabled(std::int32_t) const override { return true; }
  bool isChannelStarted(std::int32_t) const override { return true; }
};

class LibraryBoardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    createBoardMgr();
    getBoardMgr().createBoards();
    g_boardCount = 1;
    record().hDevice = handle;
    uni::Singleton<KorvaSystemSim>::createInstance(std::make_shared<LibraryBoardDirectory>([] { return true; }),
                                                   std::make_shared<acq_sim::ManualPerformanceCounter>(1000000));
    ASSERT_TRUE(systemSimulator().installSimulatedBoards(1));
    ASSERT_EQ(entries.SimDevDeviceOpen(0), ApiSuccess);
  }
  void TearDown() override {
    korva_seams::simCanBackend.clear();
    uni::Singleton<KorvaSystemSim>::releaseInstance();
    releaseBoardMgr();
    initBoardProp(nullptr, record());
    record().hDevice = nullptr;
    g_boardCount = 0;
  }
  static BOARD_PROP& record() { return g_boardProps[0]; }
  void setStartWords(std::uint32_t operationMode, std::uint32_t extTrigger) {
    record().AcqProp.OperationMode = operationMode;
    record().AcqProp.ExtTrigger = extTrigger;
  }
  std::int32_t acqState() { return systemSimulator().getBoardSim(0).acquisitionStateMachine().state(); }

  plat::HANDLE handle = reinterpret_cast<plat::HANDLE>(0x5A);
  SimDevEntries entries;
};

TEST_F(LibraryBoardTest, StartWordsOfTheRecordDecideTheStart) {
  struct Case {
    std::uint32_t operationMode, extTrigger;
    std::int32_t state;  // after the start
  } cases[] = {
      {1, 15, KorvaAcqSM::kRunning},  // master without trigger: leads its group
      {0, 15, KorvaAcqSM::kRunning},  // single board without trigger
      {0, 1, KorvaAcqSM::kArmed},     // waits for a trigger edge: nothing starts
  };
  for (const Case& c : cases) {
    setStartWords(c.operationMode, c.extTrigger);
    EXPECT_EQ(libraryBoardSyncWord(0), static_cast<std::int32_t>(c.operationMode));
    EXPECT_EQ(libraryBoardStartRoleWord(0), static_cast<std::int32_t>(c.extTrigger));
    EXPECT_EQ(entries.SimDevAcqStart(handle), ApiSuccess) << c.operationMode << "/" << c.extTrigger;
    EXPECT_EQ(acqState(), c.state) << c.operationMode << "/" << c.extTrigger;
    EXPECT_EQ(entries.SimDevFinishAcqStop(handle), ApiSuccess);
    systemSimulator().getBoardSim(0).stopAcquisitionState();
  }
  EXPECT_EQ(libraryBoardSyncWord(kBoardPropCount), 0);
}

class LibraryCanBoardTest : public LibraryBoardTest {
 protected:
  void SetUp() override {
    LibraryBoardTest::SetUp();
    record().FeatureInfo.Board.MaxChannelCountCAN = 1;
    setStartWords(0, 15);
    korva_seams::simCanBackend.refill([this](int board, IfSimCanBackend*& backend) {
      backend = board == 0 ? &can : nullptr;
      return 0;
    });
    ASSERT_EQ(entries.SimDevInitDma(handle, 0, reinterpret_cast<std::uint64_t>(ring.data()), 32, 4), ApiSuccess);
    frame.bytes.fill(0);
    frame.setWord(0, 0x123);
    frame.bytes[20] = 0xAB;
  }
  std::vector<std::uint8_t> ring = std::vector<std::uint8_t>(32 * 4, 0);
  LoopBackCan can;
  CanTxFrame frame;
};

TEST_F(LibraryCanBoardTest, AWrittenFrameIsReceivedWhileTheBoardAcquires) {
  std::uint32_t first = 7, count = 7;
  ASSERT_EQ(entries.SimDevCanWrite(handle, 0, frame), ApiSuccess);
  EXPECT_EQ(entries.SimDevAsyncRead(handle, 0, &first, &count), ApiSuccess);
  EXPECT_EQ(count, 0u) << "nothing is received before the acquisition runs";

  ASSERT_EQ(entries.SimDevAcqStart(handle), ApiSuccess);
  ASSERT_EQ(entries.SimDevAsyncRead(handle, 0, &first, &count), ApiSuccess);
  ASSERT_EQ(count, 1u);
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(std::memcmp(ring.data(), frame.bytes.data(), 32), 0);
  EXPECT_EQ(entries.SimDevAsyncRead(handle, 0, &first, &count), ApiSuccess);
  EXPECT_EQ(count, 1u) << "kept until it is freed";
  EXPECT_EQ(entries.SimDevAsyncSetFreeSampleCount(handle, 0, 1), ApiSuccess);
  EXPECT_EQ(entries.SimDevAsyncRead(handle, 0, &first, &count), ApiSuccess);
  EXPECT_EQ(count, 0u) << "a frame is received once";
}

TEST_F(LibraryCanBoardTest, WithoutTheCanBackEndFramesAreDropped) {
  korva_seams::simCanBackend.clear();
  ASSERT_EQ(entries.SimDevAcqStart(handle), ApiSuccess);
  std::uint32_t first = 7, count = 7;
  EXPECT_EQ(entries.SimDevCanWrite(handle, 0, frame), ApiSuccess);
  EXPECT_EQ(entries.SimDevAsyncRead(handle, 0, &first, &count), ApiSuccess);
  EXPECT_EQ(count, 0u);
}

TEST_F(LibraryCanBoardTest, TransmitRingsAreServed) {
  std::vector<std::uint8_t> tx(32 * 2, 0);
  std::uint32_t free = 0;
  ASSERT_EQ(entries.SimDevInitTxBuffer(handle, 0, reinterpret_cast<std::uint64_t>(tx.data()), 32, 2), ApiSuccess);
  EXPECT_EQ(entries.SimDevCanTxGetFramesBuffAvail(handle, 0, &free), ApiSuccess);
  EXPECT_EQ(free, 2u);
  EXPECT_EQ(entries.SimDevCanTxGetFramesBuffAvail(handle, 0, nullptr), ApiNullParam);
  EXPECT_EQ(entries.SimDevCanTxCommitFrames(handle, 0, 1), ApiSuccess);
  EXPECT_EQ(can.queued.size(), 1u) << "a committed frame is looped back";
}

TEST_F(LibraryBoardTest, UartStartRewindsTheReplay) {
  getBoardMgr().getSimulationInfo(0)->uartPlaybackPosition = 9;
  getBoardMgr().getSimulationInfo(0)->uartPlaybackOffset = 77;
  EXPECT_EQ(entries.SimDevStartDmaUart(handle, 0), ApiSuccess);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(0)->uartPlaybackPosition, 0u);
  EXPECT_EQ(getBoardMgr().getSimulationInfo(0)->uartPlaybackOffset, 1u);
  EXPECT_EQ(entries.SimDevStartDmaUart(handle, 10), ApiFailed);
}

TEST_F(LibraryBoardTest, FrameEntriesOfAnUnknownHandleAreRefused) {
  const auto unknown = reinterpret_cast<plat::HANDLE>(0x77);
  std::uint32_t free = 0;
  EXPECT_EQ(entries.SimDevInitDma(unknown, 0, 0, 32, 4), ApiFailed);
  EXPECT_EQ(entries.SimDevCanTxGetFramesBuffAvail(unknown, 0, &free), ApiFailed);
}

TEST_F(LibraryBoardTest, ResetOfTheBoardObjectRenewsTheSimulatedPeripherals) {
  const auto before = systemSimulator().getCANSim(0);
  resetSimulatedBoard(0);
  EXPECT_NE(systemSimulator().getCANSim(0), before);
  EXPECT_NO_THROW(resetSimulatedBoard(7));
  uni::Singleton<KorvaSystemSim>::releaseInstance();
  EXPECT_THROW(resetSimulatedBoard(0), std::runtime_error);
}

}  // namespace
}  // namespace sim
