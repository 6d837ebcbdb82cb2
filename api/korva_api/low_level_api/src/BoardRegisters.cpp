// Register wrappers by board index and the raw open and close.
#include "BoardRegisters.h"

#include <atomic>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DevAccess.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "SharedHelpers.h"
#include "korva_core/BoardGates.h"
#include "korva_core/DriverState.h"
#include "signatures/SharedSignatures.h"

namespace {

BOARD_PROP* recordOf(int board) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  return &g_boardProps[board];
}

// Marks the board closed and closes and resets its rings. A running
// acquisition is not this layer's to stop: the callers above stop it before
// they close or reopen a board (stopAcquisitionBeforeClose of the board
// commands), and a stop the back end refused leaves the flag set here too.
void closeBoardState(int index, KorvaBoard& board, BOARD_PROP& record) {
  // Read by the polls without the lock (their record check).
  std::atomic_ref<bool>(record.Opened).store(false, std::memory_order_release);
  // A ring the driver did not close may still be written by DMA: its
  // memory stays with the ring object instead of going back to the system.
  unsigned stillMapped = 0;
  for (int ring = 0; ring < 2; ++ring) {
    if (!board.isDmaOpen(ring)) continue;
    if (DevDmaClose(record.hDevice, ring) != ApiSuccess) {
      stillMapped |= 1u << ring;
      KORVA_LOG(LogOnWarning, "board {}: ring {} was not closed by the driver; its memory is kept", index, ring);
    }
    board.setDmaOpen(ring, false);
  }
  board.resetDmaBuffersExcept(stillMapped);
}

}  // namespace

bool RtReadRegisterChecked(int board, int bar, int offset, std::uint32_t& value) {
  BOARD_PROP* record = recordOf(board);
  if (!record) return false;
  std::uint32_t read = 0;
  if (DevRegisterRead(record->hDevice, static_cast<std::uint32_t>(bar), static_cast<std::uint32_t>(offset), &read) !=
      ApiSuccess)
    return false;
  value = read;
  return true;
}

std::uint32_t RtReadRegister(int board, int bar, int offset) {
  std::uint32_t value = 0;
  return RtReadRegisterChecked(board, bar, offset, value) ? value : 0;
}

bool RtWriteRegister(int board, int bar, int offset, std::uint32_t value) {
  BOARD_PROP* record = recordOf(board);
  return record && DevRegisterWrite(record->hDevice, static_cast<std::uint32_t>(bar),
                                    static_cast<std::uint32_t>(offset), value) == ApiSuccess;
}

bool RtWriteRegisterChecked(int board, int bar, int offset, std::uint8_t value) {
  BOARD_PROP* record = recordOf(board);
  return record && DevRegisterWrite(record->hDevice, static_cast<std::uint32_t>(bar),
                                    static_cast<std::uint32_t>(offset), value) == ApiSuccess;
}

// The open and the close rewrite the record's open flag, its device handle
// and its rings, which the calls without the API lock read inside the
// board's gate: both retire it first.
bool RtClose(int index) {
  BOARD_PROP* record = recordOf(index);
  if (!record) return false;
  const korva_api::BoardRetirement retirement(index);
  KorvaBoard& board = *getBoardMgr().boardAt(index);
  if (!record->Opened) return true;
  closeBoardState(index, board, *record);
  if (g_simulatedMode.load()) return true;
  return DevDeviceClose(*record) == ApiSuccess;
}

bool RtOpen(int index) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "RtOpen", index);
  BOARD_PROP* record = recordOf(index);
  if (!record) return false;
  const korva_api::BoardRetirement retirement(index);
  KorvaBoard& board = *getBoardMgr().boardAt(index);
  if (board.getHWTestResult() == ERR_HW_TEST_CRITICAL) return false;

  const bool simulated = g_simulatedMode.load();
  if (record->Opened) {
    closeBoardState(index, board, *record);
    if (!simulated) DevDeviceClose(*record);
  }
  if (simulated && record->DeviceIndex == -1) record->DeviceIndex = index;

  std::int32_t rc = DevDeviceOpen(record->DeviceIndex, record->DriverName, *record);
  if (rc == ApiSuccess || record->NoDeviceAccess) {
    // Read by the polls without the lock (BoardIdentity::isAcqRunning).
    std::atomic_ref<bool>(record->AcqRunning).store(false, std::memory_order_release);
    std::atomic_ref<bool>(record->Opened).store(true, std::memory_order_release);
    return true;
  }
  return false;
}

int setRegisterBits(int board, std::uint32_t registerSpace, std::uint32_t offset, std::uint32_t mask,
                    const char* pattern, std::uint32_t delayMilliseconds) {
  BOARD_PROP* record = recordOf(board);
  if (!record) return ERR_BOARD_NOT_FOUND;
  if (!pattern) return ERR_PARAM_INVALID;
  std::uint32_t value = 0;
  if (DevRegisterRead(record->hDevice, registerSpace, offset, &value) != ApiSuccess) return ERR_INTERNAL_ERROR;
  for (const char* p = pattern; *p != '\0'; ++p) {
    if (*p == '0')
      value &= ~mask;
    else if (*p == '1')
      value |= mask;
    if (DevRegisterWrite(record->hDevice, registerSpace, offset, value) != ApiSuccess) return ERR_INTERNAL_ERROR;
    if (delayMilliseconds != 0 && p[1] != '\0') delayMs(delayMilliseconds);
  }
  return 0;
}
