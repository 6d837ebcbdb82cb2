/*
 * Carries out the DMA-UART calls by checking the board, asking its UART back end and turning the
 * driver's answers into host codes. Each call but the back-end selection passes checkUartBoard
 * first, which hands out a shared pointer that keeps the back end alive for the length of the
 * call; no port state is kept here. A port is opened, then started, before frames can be read or
 * bytes written. Record reads go through an adapter to the board-level frame read. The Internal
 * calls take no lock themselves, while the line reader and the flush go through readLocked.
 */
#include "ApiMainUart.h"

#include <climits>
#include <memory>
#include <mutex>
#include <vector>

#include "AcqBuffer.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardProp.h"
#include "BoardRings.h"
#include "DmaUartRead.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "UartBackends.h"
#include "WaitClock.h"
#include "korva_core/ApiLocks.h"
#include "signatures/SharedSignatures.h"

namespace {

constexpr int kFlushBatch = 4096;

// The board checks of every call, then the board's back end (773 without).
int checkUartBoard(int board, std::shared_ptr<korva::IfUartBackend>& uart) {
  if (g_boardCount <= 0) return ERR_BOARD_NOT_FOUND;
  // The second upper bound keeps the number inside g_boardProps, which the next check indexes.
  // With one board, 1 and -1 both end here.
  if (board < 0 || board >= g_boardCount || board >= kBoardPropCount) return ERR_INVALID_BOARD_NO;
  if (!g_boardProps[board].Opened) return ERR_BOARD_NOT_OPEN;
  uart = getBoardMgr().part<BoardBackendAccess>(board)->getUartBackend();
  // Callers may use the pointer only after a 0, since on the other paths it can be null.
  return uart ? ERR_NONE : ERR_INVALID_IOCTL;
}

// A start or stop channel: 0, or -1 for the port as a whole.
bool isPortChannel(const korva::IfUartBackend& uart, int channel) {
  // With one channel, -1 and 0 pass, while -2 and 1 do not.
  return channel >= -1 && channel < uart.getNumberOfChannels();
}

// The host code of a failed ring read.
int ringReadError(std::int32_t driverCode, int otherwise) {
  switch (driverCode) {
    case ApiFifoFull:
      return ERR_STATUS_FIFO_FULL;
    case ApiOverwrite:
      return ERR_STATUS_OVERWRITE;
    case ApiUartIntError:
      return ERR_STATUS_INT;
    default:
      return otherwise;
  }
}

// The frame operations of the board's back end as the board-level frame
// read takes them.
class BackendFrameRing final : public korva::IfUartFrameRing {
 public:
  // Keeps a reference only, so the caller's shared pointer must outlive the adapter.
  explicit BackendFrameRing(korva::IfUartBackend& uart) : uart_(uart) {}
  bool isStarted() const override { return uart_.isStarted(); }
  std::int32_t readPending(std::uint32_t maxFrames, std::uint32_t& position, std::uint32_t& count) override {
    // The back end takes a signed maximum; a larger value would turn negative in the cast.
    if (maxFrames > static_cast<std::uint32_t>(INT32_MAX)) return ApiFailed;
    return uart_.readFramePositions(position, count, static_cast<std::int32_t>(maxFrames));
  }
  std::int32_t copyFrames(std::uint32_t position, std::uint32_t count, void* buffer) override {
    // The result is the number of records made, which can be below count when a frame gives no
    // record. The frames are released by their own number, not by this one.
    return static_cast<std::int32_t>(uart_.readFrames(position, count, static_cast<BOARD_UART_FRAME*>(buffer)));
  }
  void releaseFrames(std::uint32_t count) override {
    if (count <= static_cast<std::uint32_t>(INT32_MAX)) uart_.freeFrames(static_cast<std::int32_t>(count));
  }

 private:
  korva::IfUartBackend& uart_;
};

// The widening to 64 bits comes before the multiplication: 5000 ms are 5,000,000,000 ns, more than
// 32 bits hold.
std::int64_t deadlineNs(korva::IfWaitClock& clock, std::uint32_t timeoutMs) {
  return clock.nowNs() + static_cast<std::int64_t>(timeoutMs) * 1000000;
}

}  // namespace

int InternalOpenDmaUart(int nBoardNo) {
  std::shared_ptr<korva::IfUartBackend> uart;
  if (const int check = checkUartBoard(nBoardNo, uart)) return check;
  if (uart->isOpen()) return ERR_NONE;
  // The order matters: the ring is allocated first, then the back end sets up its frame memory,
  // and only then is the port opened.
  if (!getBoardMgr().part<BoardRings>(nBoardNo)->AllocateDMA1BufferUART(korva::kUartRingFrames))
    return ERR_BUFFER_NOT_ASSIGNED;
  if (uart->initFrameMemory() != ApiSuccess) return ERR_BUFFER_NOT_ASSIGNED;
  // Set-up success alone is not enough; the port is opened only once the frame memory really is
  // there.
  if (!uart->getFrameMemory().isAllocated()) return ERR_BUFFER_NOT_ASSIGNED;
  return uart->open() == ApiSuccess ? ERR_NONE : ERR_INVALID_IOCTL;
}

int InternalCloseDmaUart(int nBoardNo) {
  std::shared_ptr<korva::IfUartBackend> uart;
  if (const int check = checkUartBoard(nBoardNo, uart)) return check;
  return uart->close() == ApiSuccess ? ERR_NONE : ERR_INVALID_IOCTL;
}

int InternalStartDmaUart(int nBoardNo, int nChannelNo) {
  std::shared_ptr<korva::IfUartBackend> uart;
  if (const int check = checkUartBoard(nBoardNo, uart)) return check;
  if (!uart->isOpen()) return ERR_UART_NOT_OPEN;
  if (!isPortChannel(*uart, nChannelNo)) return ERR_INVALID_CHANNEL_NO;
  // -1 asks for the state of the port, a channel number for that channel's own. Whichever was
  // asked, start() takes no channel and acts on the whole port.
  const bool running = nChannelNo == -1 ? uart->isStarted() : uart->isChannelStarted(nChannelNo);
  if (running) return ERR_NONE;
  return uart->start() == ApiSuccess ? ERR_NONE : ERR_INVALID_IOCTL;
}

int InternalStopDmaUart(int nBoardNo, int nChannelNo) {
  std::shared_ptr<korva::IfUartBackend> uart;
  if (const int check = checkUartBoard(nBoardNo, uart)) return check;
  if (!uart->isOpen()) return ERR_UART_NOT_OPEN;
  if (!isPortChannel(*uart, nChannelNo)) return ERR_INVALID_CHANNEL_NO;
  // A port or channel that is not running skips the driver and answers 0, so a repeated stop does
  // no harm.
  if (uart->isStarted() && (nChannelNo == -1 || uart->isChannelStarted(nChannelNo))) {
    if (uart->stop() != ApiSuccess) return ERR_INVALID_IOCTL;
  }
  return ERR_NONE;
}

int InternalReadDmaUart(int nBoardNo, BOARD_UART_FRAME* pData, int nMaxDataCount, int32_t* nRealDataCount) {
  // Cleared ahead of the checks so that each early return leaves 0. A null count pointer is
  // accepted here, unlike in the raw frame read.
  if (nRealDataCount) *nRealDataCount = 0;
  std::shared_ptr<korva::IfUartBackend> uart;
  if (const int check = checkUartBoard(nBoardNo, uart)) return check;
  if (!uart->isStarted()) return ERR_UART_NOT_STARTED;
  // A maximum of 0 would ask for every waiting frame, up to the whole ring,
  // and a negative one is no count: both would overrun the host's array.
  if (nMaxDataCount < 1 || !pData) return ERR_PARAM_INVALID;
  BackendFrameRing ring(*uart);
  // The overload with a ring argument is the board-level read; the cast keeps the value because
  // the maximum is at least 1 by now.
  return InternalReadDmaUart(nBoardNo, pData, static_cast<std::uint32_t>(nMaxDataCount), nRealDataCount, &ring);
}

int InternalReadDmaUartRawFrame(int nBoardNo, uint64_t* pFrameAddress, int32_t* nRealFrameCount) {
  if (nRealFrameCount) *nRealFrameCount = 0;
  std::shared_ptr<korva::IfUartBackend> uart;
  if (const int check = checkUartBoard(nBoardNo, uart)) return check;
  if (!uart->isStarted()) return ERR_UART_NOT_STARTED;
  if (!pFrameAddress || !nRealFrameCount) return ERR_PARAM_INVALID;
  std::uint32_t first = 0, count = 0;
  // A maximum of 0 asks for all waiting frames. Nothing is released here.
  const std::int32_t rc = uart->readFramePositions(first, count, 0);
  // A failure other than the three ring errors answers 0 with the count still 0 and the address
  // unwritten.
  if (rc != ApiSuccess) return ringReadError(rc, ERR_NONE);
  // The run is tested as count > frameCount - first, after first is known not to exceed
  // frameCount, so neither a sum nor the difference can wrap. A frame takes 8 bytes: first 3 lies
  // 24 bytes behind the ring's address.
  const DmaFrameMemory& ring = uart->getFrameMemory();
  // A run outside the ring is handed out as none.
  if (!ring.isAllocated() || first > ring.frameCount || count > ring.frameCount - first) return ERR_NONE;
  *pFrameAddress = count == 0 ? 0 : reinterpret_cast<std::uint64_t>(ring.address) + std::uint64_t{8} * first;
  *nRealFrameCount = static_cast<int32_t>(count);
  return ERR_NONE;
}

int InternalFreeDmaUartRawFrame(int nBoardNo, int nFrameCount) {
  std::shared_ptr<korva::IfUartBackend> uart;
  if (const int check = checkUartBoard(nBoardNo, uart)) return check;
  if (nFrameCount < 0) return ERR_PARAM_INVALID;
  return uart->freeFrames(nFrameCount) == ApiSuccess ? ERR_NONE : ERR_STATUS_INT;
}

int InternalWriteDmaUart(int nBoardNo, int nChannelNo, const BOARD_UART_FRAME* pData, uint32_t nDataCount,
                         int32_t* nDataWritten) {
  if (nDataWritten) *nDataWritten = 0;
  std::shared_ptr<korva::IfUartBackend> uart;
  if (const int check = checkUartBoard(nBoardNo, uart)) return check;
  // Unlike start and stop, a write does not accept -1.
  if (nChannelNo < 0 || nChannelNo >= uart->getNumberOfChannels()) return ERR_INVALID_CHANNEL_NO;
  if (!uart->isStarted()) return ERR_UART_NOT_STARTED;
  if (nDataCount > 0 && !pData) return ERR_PARAM_INVALID;
  // The written count is a 32-bit signed number.
  if (nDataCount > static_cast<uint32_t>(INT32_MAX)) return ERR_PARAM_INVALID;
  for (uint32_t i = 0; i < nDataCount; ++i) {
    if (uart->writeByte(nChannelNo, pData[i].Data) != ApiSuccess) {
      // i counts the bytes taken before the refused one: a refusal at index 1 reports 1.
      if (nDataWritten) *nDataWritten = static_cast<int32_t>(i);
      return ERR_TIMEOUT;
    }
  }
  if (nDataWritten) *nDataWritten = static_cast<int32_t>(nDataCount);
  return ERR_NONE;
}

int InternalIsDmaUartOpen(int nBoardNo, bool& open) {
  open = false;
  std::shared_ptr<korva::IfUartBackend> uart;
  if (const int check = checkUartBoard(nBoardNo, uart)) return check;
  open = uart->isOpen();
  return ERR_NONE;
}

int InternalIsDmaUartStarted(int nBoardNo, bool& started) {
  started = false;
  std::shared_ptr<korva::IfUartBackend> uart;
  if (const int check = checkUartBoard(nBoardNo, uart)) return check;
  started = uart->isStarted();
  return ERR_NONE;
}

int selectBoardUartBackend(int nBoardNo) {
  // Runs without checkUartBoard, so the caller must pass a number the board manager knows.
  const std::shared_ptr<korva::IfUartBackend> uart = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getUartBackend();
  if (!uart) return ERR_NONE;
  return uart->selectDriverBackend() == ApiSuccess ? ERR_NONE : ERR_INVALID_IOCTL;
}

namespace {

// One read of the ring under the DMA-UART mutex, so that a host read on
// another thread never takes the same frames.
int readLocked(int board, BOARD_UART_FRAME* frames, int max, int32_t* count) {
  // Held for one read, not for a whole line, so a host read may come between two reads and take
  // frames of the same line.
  std::lock_guard lock(korva_api::dmaUartMutex());
  return InternalReadDmaUart(board, frames, max, count);
}

}  // namespace

// The channel number goes to the trace only; the ring is read without regard to it.
int readUARTLine(int nBoardNo, int nChannelNo, uint32_t to_ms, std::string& sLine) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "readUARTLine", nBoardNo, nChannelNo);
  sLine.clear();
  korva::IfWaitClock& clock = korva::waitClock();
  const std::int64_t deadline = deadlineNs(clock, to_ms);
  for (;;) {
    BOARD_UART_FRAME frame{};
    int32_t count = 0;
    // One record at a time, so that whatever follows the CR stays in the ring for the next call.
    if (const int rc = readLocked(nBoardNo, &frame, 1, &count)) return korva_trace::logResult(trace, rc);
    if (count > 0) sLine.push_back(static_cast<char>(frame.Data));
    if (!sLine.empty() && sLine.back() == '\r') break;
    // Tested after the read, so a time-out of 0 still reads once.
    if (clock.nowNs() >= deadline) break;
  }
  // The clock decides, not the CR: a line completed just as the time runs out answers 100010 too,
  // with its text in sLine.
  return clock.nowNs() < deadline ? ERR_NONE : ERR_INTERNAL_ERROR;
}

int swFlushUART(int boardno, int chn_no, uint32_t to_ms) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "swFlushUART", boardno, chn_no);
  std::vector<BOARD_UART_FRAME> frames(kFlushBatch);
  korva::IfWaitClock& clock = korva::waitClock();
  const std::int64_t deadline = deadlineNs(clock, to_ms);
  for (;;) {
    int32_t count = 0;
    if (const int rc = readLocked(boardno, frames.data(), kFlushBatch, &count))
      return korva_trace::logResult(trace, rc);
    // 5000 waiting frames take two reads, 4096 and 904, and the short one ends the loop. Running
    // out of time also answers 0, even if frames still wait.
    if (count != kFlushBatch || clock.nowNs() >= deadline) return ERR_NONE;
  }
}
