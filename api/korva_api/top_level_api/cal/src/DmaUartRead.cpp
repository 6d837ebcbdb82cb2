// The board-level read of the DMA-UART frames.
#include "DmaUartRead.h"

#include "ApiErrorCodes.h"
#include "ApiReturnCode.h"
#include "BoardProp.h"
#include "korva_core/DriverState.h"

// Checks board and ring state, then moves pending frames to the caller: readPending yields
// position and count, copyFrames fills the buffer, releaseFrames hands the entries back.
int InternalReadDmaUart(int board, void* frames, std::uint32_t maxFrames, std::int32_t* frameCount,
                        korva::IfUartFrameRing* ring) {
  // Zeroed before the checks, so that every early return reports no frames.
  if (frameCount) *frameCount = 0;
  const std::int32_t boards = g_boardCount;
  if (boards <= 0) return ERR_BOARD_NOT_FOUND;
  if (board < 0 || board >= boards || board >= kBoardPropCount) return ERR_INVALID_BOARD_NO;
  if (!g_boardProps[board].Opened) return ERR_BOARD_NOT_OPEN;
  if (!ring || !ring->isStarted()) return ERR_UART_NOT_STARTED;

  std::uint32_t position = 0;
  std::uint32_t count = 0;
  switch (ring->readPending(maxFrames, position, count)) {
    case ApiSuccess:
      break;
    case ApiFifoFull:
      return ERR_STATUS_FIFO_FULL;
    case ApiUartIntError:
      return ERR_STATUS_INT;
    case ApiOverwrite:
      return ERR_STATUS_OVERWRITE;
    default:
      return ERR_INTERNAL_ERROR;
  }
  // Nothing pending is success with a count of 0, and the buffer stays untouched.
  if (count == 0) return ERR_NONE;
  const std::int32_t copied = ring->copyFrames(position, count, frames);
  if (frameCount) *frameCount = copied;
  // Must follow the copy, which still reads these entries.
  ring->releaseFrames(count);
  return ERR_NONE;
}
