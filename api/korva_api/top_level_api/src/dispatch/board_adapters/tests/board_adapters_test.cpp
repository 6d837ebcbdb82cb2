// The dispatch's board seams and the start's board preparation against
// board objects and records over the board driver model.
#include <gtest/gtest.h>

#include <cstdint>

#include "ApiErrorCodes.h"
#include "BoardAccess.h"
#include "BoardAdapters.h"
#include "BoardRebuild.h"
#include "BoardRegisters.h"
#include "NumericDispatch.h"
#include "board_fixture.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "lifecycle_fixture.h"

namespace {

int32_t commandWord(uint16_t code, uint16_t offset) {
  return static_cast<int32_t>(static_cast<uint32_t>(offset) << 16 | code);
}

int barRequests(const korva_test::KorvaBoardModel& model) {
  int count = 0;
  for (const auto& request : model.requests())
    if (request.code == KORVA_BAR_SET || request.code == KORVA_BAR_GET) ++count;
  return count;
}

class BoardAdaptersTest : public korva_test::BoardFixture {
 protected:
  void SetUp() override {
    BoardFixture::SetUp();
    g_simulatedMode = false;
    makeBoards(2);
    g_boardCount = 2;
    for (int i = 0; i < 2; ++i) {
      g_boardProps[i].DeviceIndex = i;
      ASSERT_TRUE(RtOpen(i));
    }
    korva_seams::boardAccess.refill(
        [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
    korva_seams::boardRebuild.refill([rebuild = korva_dispatch::makeBoardObjectRebuild()] { return rebuild; });
  }
  void TearDown() override {
    setDeviceAccessMode(DEVICE_ACCESS_DRIVER);
    for (int i = 0; i < 2; ++i) RtClose(i);
    BoardFixture::TearDown();
  }

  int set(int board, int32_t word, int32_t value) {
    return InternalSetParam_i32(board, static_cast<uint32_t>(word), value, true);
  }
  int get(int board, int32_t word, int32_t* value) {
    return InternalGetParam_i32(board, static_cast<uint32_t>(word), value);
  }

 private:
};

TEST_F(BoardAdaptersTest, RawRegisterCommandsReachTheBoardsOwnRegisters) {
  struct Case {
    uint16_t code;
    uint32_t bar;
    uint16_t offset;
  };
  for (const Case& c : {Case{0x0501, 0, 0x10}, Case{0x0502, 1, 0x30}, Case{0x0502, 1, 0xFFC}}) {
    SCOPED_TRACE(c.offset);
    ASSERT_EQ(ERR_NONE, set(1, commandWord(c.code, c.offset), 0x1234ABCD));
    EXPECT_EQ(0x1234ABCDu, boards[1]->reg(c.bar, c.offset));
    EXPECT_EQ(0u, boards[0]->reg(c.bar, c.offset)) << "the other board's register";

    boards[1]->setReg(c.bar, c.offset, 0x0BADF00D);
    int32_t value = 0;
    ASSERT_EQ(ERR_NONE, get(1, commandWord(c.code, c.offset), &value));
    EXPECT_EQ(0x0BADF00D, value);
  }
}

TEST_F(BoardAdaptersTest, AnOffsetBeyondTheBarIsRefused) {
  boards[0]->setBarSize(1, 0x100);
  struct Case {
    uint16_t code;
    uint16_t offset;
  };
  // The last register of the shrunk BAR 1 still answers.
  ASSERT_EQ(ERR_NONE, set(0, commandWord(0x0502, 0xFC), 7));
  // Beyond BAR 1, and a BAR 2 the board does not have: the driver refuses.
  for (const Case& c : {Case{0x0502, 0x100}, Case{0x0502, 0xFFFC}, Case{0x0503, 0}}) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(ERR_SET_VALUE, set(0, commandWord(c.code, c.offset), 7));
    int32_t value = -5;
    EXPECT_EQ(ERROR_REGISTER_READ_FAILED, get(0, commandWord(c.code, c.offset), &value));
    EXPECT_EQ(-5, value);
  }
}

TEST_F(BoardAdaptersTest, OnTheSimulatorOffsetsOutsideItsRegisterFileNeverReachIt) {
  // No simulator entries are installed: a call reaching the device layer
  // would throw.
  setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
  struct Case {
    uint16_t code;
    uint16_t offset;
  };
  for (const Case& c : {Case{0x0501, 0}, Case{0x0502, 0xB000}, Case{0x0503, 0x154}, Case{0x0503, 0x152}}) {
    SCOPED_TRACE(c.offset);
    EXPECT_EQ(ERR_PARAM_INVALID, set(0, commandWord(c.code, c.offset), 1));
    int32_t value = 0;
    EXPECT_EQ(ERR_PARAM_INVALID, get(0, commandWord(c.code, c.offset), &value));
  }
}

TEST_F(BoardAdaptersTest, AClosedBoardAnswersNotOpenAndItsRegistersAreNotTouched) {
  ASSERT_TRUE(RtClose(1));
  boards[1]->clearRequests();
  EXPECT_EQ(ERR_BOARD_NOT_OPEN, set(1, commandWord(0x0502, 0x30), 9));
  int32_t value = 3;
  EXPECT_EQ(ERR_BOARD_NOT_OPEN, get(1, commandWord(0x0502, 0x30), &value));
  EXPECT_EQ(3, value);
  EXPECT_EQ(ERR_BOARD_NOT_OPEN, set(1, 0x0022, 0)) << "ring error reset";
  EXPECT_EQ(0, barRequests(*boards[1]));
  EXPECT_EQ(0u, boards[1]->reg(1, 0x30));
  // The open board next to it still answers.
  EXPECT_EQ(ERR_NONE, set(0, commandWord(0x0502, 0x30), 9));
}

TEST_F(BoardAdaptersTest, TheRingErrorResetGoesToTheBoardDriver) {
  boards[0]->clearRequests();
  ASSERT_EQ(ERR_NONE, set(0, 0x0022, 0));
  ASSERT_EQ(ERR_NONE, set(0, 0x0625, 0));
  int clears = 0;
  for (const auto& request : boards[0]->requests())
    if (request.code == KORVA_SYNC_DMA_CLEAR_OVERFLOW) ++clears;
  EXPECT_EQ(2, clears);

  boards[0]->failCall(KORVA_SYNC_DMA_CLEAR_OVERFLOW);
  EXPECT_EQ(ERR_SET_VALUE, set(0, 0x0022, 0));
}

TEST_F(BoardAdaptersTest, AFailedRebuildBecomesTheBoardsHardwareTestState) {
  korva_test::RecordingServices services;
  ASSERT_TRUE(RtClose(1));

  // Neither the FPGA type nor an EEPROM document can be had: the board
  // stays unnamed.
  for (int i : {0, 1}) {
    SCOPED_TRACE(i);
    const bool wasOpen = g_boardProps[i].Opened;
    EXPECT_EQ(ERROR_BOARD_NAME_UNKNOWN, board_lifecycle::prepareBoard(i, services));
    EXPECT_EQ(ERROR_BOARD_NAME_UNKNOWN, getBoardMgr().part<BoardIdentity>(i)->getHWTestResult());
    EXPECT_EQ(ERROR_BOARD_NAME_UNKNOWN, g_boardProps[i].TypeInfo.BaseEEPromResult) << "the error state";
    EXPECT_EQ(&g_boardProps[i], getBoardMgr().part<BoardIdentity>(i)->getRawBoard()) << "bound again after the clear";
    EXPECT_EQ(wasOpen, g_boardProps[i].Opened);
  }
}

}  // namespace
