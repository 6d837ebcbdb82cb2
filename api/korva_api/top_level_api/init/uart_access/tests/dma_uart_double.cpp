#include "dma_uart_double.h"

#include <future>
#include <mutex>

#include "ApiErrorCodes.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/Seams.h"

namespace uart_test {
namespace {

// True when some thread holds the DMA-UART lock (asked from another thread,
// so the caller may be the holder).
bool dmaUartLockHeld() {
  return std::async(std::launch::async,
                    [] {
                      std::mutex& m = korva_api::dmaUartMutex();
                      if (!m.try_lock()) return true;
                      m.unlock();
                      return false;
                    })
      .get();
}

}  // namespace

int DmaUartDouble::boardCheck(int board) const {
  if (boardCount <= 0) return ERR_BOARD_NOT_FOUND;
  if (board < 0 || board >= boardCount || board >= kBoards) return ERR_INVALID_BOARD_NO;
  return boardOpen[board] ? 0 : ERR_BOARD_NOT_OPEN;
}

int DmaUartDouble::channelCheck(int board, int channel) const {
  if (int rc = boardCheck(board)) return rc;
  if (!uartOpen[board]) return ERR_UART_NOT_OPEN;
  return channel < -1 || channel >= 1 ? ERR_INVALID_CHANNEL_NO : 0;
}

void DmaUartDouble::note(const std::string& call) {
  calls.push_back(call);
  if (probeLock && !dmaUartLockHeld()) unlockedCalls.push_back(call);
}

void DmaUartDouble::install() {
  namespace s = korva_seams;
  s::isDmaUartOpen.refill([this](int board, bool& flag) {
    note("isOpen");
    flag = false;
    if (int rc = boardCheck(board)) return rc;
    flag = uartOpen[board];
    return 0;
  });
  s::isDmaUartStarted.refill([this](int board, bool& flag) {
    note("isStarted");
    flag = false;
    if (int rc = boardCheck(board)) return rc;
    flag = started[board];
    return 0;
  });
  s::openDmaUart.refill([this](int board) {
    note("open");
    if (int rc = boardCheck(board)) return rc;
    if (uartOpen[board]) return 0;
    if (openFailure != 0) return openFailure;
    uartOpen[board] = true;
    return 0;
  });
  s::startDmaUart.refill([this](int board, int channel) {
    note("start " + std::to_string(channel));
    if (int rc = channelCheck(board, channel)) return rc;
    if (started[board]) return 0;
    if (startFailure != 0) return startFailure;
    started[board] = true;
    return 0;
  });
  s::stopDmaUart.refill([this](int board, int channel) {
    note("stop " + std::to_string(channel));
    if (int rc = channelCheck(board, channel)) return rc;
    started[board] = false;
    return 0;
  });
  s::closeDmaUart.refill([this](int board) {
    note("close");
    if (int rc = boardCheck(board)) return rc;
    started[board] = false;
    uartOpen[board] = false;
    return 0;
  });
}

}  // namespace uart_test
