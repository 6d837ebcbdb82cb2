// Register access by board index and the raw open and close of a board.
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardRegisters.h"
#include "KorvaBoard.h"
#include "board_fixture.h"

namespace korva_test {
namespace {

// Opens, closes and accesses a board through its index, then checks both the returned value and
// what the driver model recorded. Set-up creates one board and points global record 0 at device 0
// but does not open it, so a test that needs the device calls RtOpen first. Closing also walks the
// board's DMA rings, so several tests plant rings and flags by hand and see what the close does to
// them. The records are global, and tests that alter them put fields back where a later step
// depends on them.
class RegistersTest : public BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    makeBoards(1);
    g_boardCount = 1;
    g_boardProps[0].DeviceIndex = 0;
  }
  void TearDown() override {
    // Tests that never opened the board pass through here as well; closing a closed board succeeds
    // without a driver request.
    RtClose(0);
    BoardFixture::TearDown();
  }
};

TEST_F(RegistersTest, RegistersAreReachedByBoardIndex) {
  // The value is planted in the model directly, so the read is checked against something the write
  // path did not produce.
  boards[0]->setReg(1, 0x10, 0x1234);
  ASSERT_TRUE(RtOpen(0));
  EXPECT_EQ(RtReadRegister(0, 1, 0x10), 0x1234u);
  EXPECT_TRUE(RtWriteRegister(0, 1, 0x18, 0xDEADBEEF));
  EXPECT_EQ(boards[0]->reg(1, 0x18), 0xDEADBEEFu);
  EXPECT_TRUE(RtWriteRegisterChecked(0, 1, 0x1C, 0xAB));
  EXPECT_EQ(boards[0]->reg(1, 0x1C), 0xABu) << "one byte, zero-extended";
  EXPECT_FALSE(RtWriteRegister(0, 7, 0x18, 1)) << "no such BAR";
  // These indices lie just outside the accepted range at either end. A refused read answers 0,
  // which a caller cannot tell from a register that holds 0; here the register holds 0x1234, so 0
  // shows it was not reached.
  for (int index : {-1, 129}) {
    SCOPED_TRACE(index);
    EXPECT_EQ(RtReadRegister(index, 1, 0x10), 0u);
    EXPECT_FALSE(RtWriteRegister(index, 1, 0x18, 1));
    EXPECT_FALSE(RtWriteRegisterChecked(index, 1, 0x18, 1));
    EXPECT_FALSE(RtOpen(index));
    EXPECT_FALSE(RtClose(index));
  }
}

TEST_F(RegistersTest, ClosingAClosedBoardTouchesNothing) {
  // Requests recorded during set-up are dropped, so an empty list afterwards speaks for the close
  // alone.
  boards[0]->clearRequests();
  EXPECT_TRUE(RtClose(0));
  EXPECT_TRUE(boards[0]->requests().empty());
}

// The acquisition itself is stopped by the callers above before they reopen
// (stopAcquisitionBeforeClose of the board commands); the reopen leaves the
// board not acquiring.
TEST_F(RegistersTest, ReopeningClosesTheRingsAndOpensAfresh) {
  ASSERT_TRUE(RtOpen(0));
  KorvaBoard& b = board(0);
  // The ring is put together by hand, with no set-up request to the driver. Its open mark is what
  // makes the close inside the second RtOpen send a request for it.
  auto ring = std::make_shared<AcqBuffer>();
  ASSERT_NE(ring->allocate(4096), nullptr);
  b.setDmaBuffers({ring});
  b.setDmaOpen(0, true);
  g_boardProps[0].AcqRunning = true;
  boards[0]->clearRequests();
  int opensBefore = boards[0]->openCount();

  ASSERT_TRUE(RtOpen(0));
  EXPECT_FALSE(g_boardProps[0].AcqRunning);
  EXPECT_TRUE(g_boardProps[0].Opened);
  EXPECT_FALSE(b.isDmaOpen(0));
  EXPECT_EQ(ring->address(), nullptr) << "the ring was reset";
  ASSERT_FALSE(boards[0]->requests().empty());
  // The ring has to be closed before anything else is sent, since its memory is released during
  // the reopen.
  EXPECT_EQ(boards[0]->requests().front().code, KORVA_SYNC_DMA_PARTIAL_CLOSE);
  EXPECT_EQ(boards[0]->openCount(), opensBefore + 1) << "a fresh device";
}

// The driver may still write into a ring it did not close: that ring keeps
// its memory; a ring that was not open is reset as before.
TEST_F(RegistersTest, ARingTheDriverDidNotCloseKeepsItsMemory) {
  ASSERT_TRUE(RtOpen(0));
  KorvaBoard& b = board(0);
  auto failing = std::make_shared<AcqBuffer>();
  auto notOpen = std::make_shared<AcqBuffer>();
  void* kept = failing->allocate(4096);
  ASSERT_NE(kept, nullptr);
  ASSERT_NE(notOpen->allocate(4096), nullptr);
  b.setDmaBuffers({failing, notOpen});
  b.setDmaOpen(0, true);
  // The close request of ring 0 will be answered with a failure, while ring 1 has no open mark and
  // needs no request. The two rings therefore show that memory is kept or reset ring by ring.
  boards[0]->answerWith(KORVA_SYNC_DMA_PARTIAL_CLOSE, ApiFailed);

  EXPECT_TRUE(RtClose(0));
  EXPECT_FALSE(g_boardProps[0].Opened);
  EXPECT_EQ(failing->address(), kept) << "memory the driver may still write";
  EXPECT_EQ(failing->size(), 4096u);
  // The open mark is cleared even though the memory is kept, so after such a close the mark does
  // not tell whether the ring still holds memory.
  EXPECT_FALSE(b.isDmaOpen(0));
  EXPECT_EQ(notOpen->address(), nullptr);
}

// A stop the back end refused leaves the board marked running; the close
// goes on and leaves the flag for the next stop.
TEST_F(RegistersTest, TheCloseLeavesTheAcquisitionFlagAlone) {
  ASSERT_TRUE(RtOpen(0));
  g_boardProps[0].AcqRunning = true;
  EXPECT_TRUE(RtClose(0));
  EXPECT_FALSE(g_boardProps[0].Opened);
  EXPECT_TRUE(g_boardProps[0].AcqRunning);
  g_boardProps[0].AcqRunning = false;
}

// Each row changes one condition. Index 5 has no device behind it, so the open fails unless the
// record says that no device access is needed; in simulation an index of -1 is replaced by 0. A
// failed open leaves the device index as it was.
TEST_F(RegistersTest, OpenOutcomesByBoardState) {
  const struct {
    const char* what;
    bool critical, noDeviceAccess, simulated;
    int deviceIndex;
    bool expected;
    int expectedDeviceIndex;
  } cases[] = {
      {"critical hardware test", true, false, false, 0, false, 0},
      {"missing device", false, false, false, 5, false, 5},
      {"Bresk module without a device", false, true, false, 5, true, 5},
      {"simulated board without a device index", false, false, true, -1, true, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row must start from a closed board, because RtOpen on an open one would first close it
    // and Opened could reflect the previous row.
    RtClose(0);
    g_simulatedMode = c.simulated;
    board(0).setHWTestResult(0);
    if (c.critical) board(0).setHWTestResult(ERR_HW_TEST_CRITICAL);
    g_boardProps[0].NoDeviceAccess = c.noDeviceAccess;
    g_boardProps[0].DeviceIndex = c.deviceIndex;
    EXPECT_EQ(RtOpen(0), c.expected);
    EXPECT_EQ(g_boardProps[0].Opened, c.expected);
    EXPECT_EQ(g_boardProps[0].DeviceIndex, c.expectedDeviceIndex);
  }
  g_boardProps[0].NoDeviceAccess = false;
  board(0).setHWTestResult(0);
}

// The mask is 0x0F and the register holds 0xA5A50001. A "1" sets the masked bits and gives
// 0xA5A5000F, a "0" clears them and gives 0xA5A50000; the bits outside the mask must survive both.
// The refused calls leave the register as it was.
TEST_F(RegistersTest, BitPatternsAreWrittenIntoTheRegister) {
  ASSERT_TRUE(RtOpen(0));
  const struct {
    int board;
    std::uint32_t space;
    const char* pattern;
    int result;
    std::uint32_t finalValue;
  } cases[] = {
      {0, 1, "1", 0, 0xA5A5000F},
      {0, 1, "0", 0, 0xA5A50000},
      {0, 1, "x1", 0, 0xA5A5000F},  // other characters write the held value unchanged
      {0, 1, "", 0, 0xA5A50001},
      {129, 1, "1", ERR_BOARD_NOT_FOUND, 0xA5A50001},
      {-1, 1, "1", ERR_BOARD_NOT_FOUND, 0xA5A50001},
      {0, 1, nullptr, ERR_PARAM_INVALID, 0xA5A50001},
      {0, 7, "1", ERR_INTERNAL_ERROR, 0xA5A50001},  // no such register space
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pattern ? c.pattern : "(null)");
    // Reloading the register for each row keeps one pattern's result from becoming the next one's
    // starting value.
    boards[0]->setReg(1, 0x40, 0xA5A50001);
    EXPECT_EQ(setRegisterBits(c.board, c.space, 0x40, 0x0F, c.pattern, 0), c.result);
    EXPECT_EQ(boards[0]->reg(1, 0x40), c.finalValue);
  }
}

// With mask 0x20, the "1" turns 0xA5A50001 into 0xA5A50021 and the "0" turns it back. The end
// value equals the start value, so the test has to look at the single writes.
TEST_F(RegistersTest, APulseSetsThenClearsAfterTheDelay) {
  ASSERT_TRUE(RtOpen(0));
  boards[0]->setReg(1, 0x40, 0xA5A50001);
  boards[0]->clearRequests();
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(setRegisterBits(0, 1, 0x40, 0x20, "10", 10), 0);
  // Just the lower bound is checked, as a wait may overrun on a busy machine.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(10));
  // Other requests recorded during the pulse are skipped; the written value sits at byte 16 of a
  // write request's input.
  std::vector<std::uint32_t> written;
  for (const auto& request : boards[0]->requests())
    if (request.code == KORVA_BAR_SET) written.push_back(request.input.u32(16));
  EXPECT_EQ(written, (std::vector<std::uint32_t>{0xA5A50021u, 0xA5A50001u}));
  boards[0]->answerWith(KORVA_BAR_SET, ApiFailed);
  EXPECT_EQ(setRegisterBits(0, 1, 0x40, 0x20, "10", 0), ERR_INTERNAL_ERROR) << "a failed write ends the pattern";
}

}  // namespace
}  // namespace korva_test
