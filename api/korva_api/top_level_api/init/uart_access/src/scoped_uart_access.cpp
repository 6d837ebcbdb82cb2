// The scoped board UART access: open and close of the DMA-UART around a
// creator's transfers.
#include "scoped_uart_access.h"

#include <exception>
#include <mutex>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardRegisters.h"
#include "SharedHelpers.h"
#include "korva_core/ApiLocks.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace uart {
namespace {

// A failed step's code with its text: an error when positive, a warning when
// negative. Returns the code.
int uartScopeReport(korva_trace::ScopedUartAccessTrace& trace, int code) {
  if (code > 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(code));
  } else if (code < 0) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(code));
  }
  return code;
}

// The UART registers of BAR 2.
constexpr int kUartBar = 2;
constexpr int kRxRegister = 0xC4;
constexpr std::uint32_t kRxEmpty = 0x20000000;  // no received byte waiting
constexpr int kTxDataRegister = 0x144;
constexpr int kTxStatusRegister = 0x148;
constexpr std::uint32_t kTxReady = 0x40;  // may take a byte
constexpr std::uint32_t kTxDone = 0x20;   // the byte was taken
constexpr int kTxPollLimit = 500;
constexpr int kRxPollLimit = 100;
constexpr int kRxPollLimitSimulated = 1;
constexpr int kDrainReadLimit = 1000;
constexpr std::uint32_t kPollPauseUs = 100;

void uartPause(std::uint32_t microseconds) {
  if (!isSleepSkipped(false)) delayUs(microseconds);
}

// Polls the transmit status until `bit` is set; false on a failed read or
// when `polls` reaches the budget.
bool waitForTxBit(int board, std::uint32_t bit, int& polls) {
  std::uint32_t status = 0;
  if (!RtReadRegisterChecked(board, kUartBar, kTxStatusRegister, status)) return false;
  while ((status & bit) == 0) {
    ++polls;
    uartPause(kPollPauseUs);
    if (polls >= kTxPollLimit) return false;
    if (!RtReadRegisterChecked(board, kUartBar, kTxStatusRegister, status)) return false;
  }
  return true;
}

}  // namespace

ScopedUartAccess::ScopedUartAccess(std::int32_t boardno) : m_boardno(boardno) { m_openresult = open(); }

ScopedUartAccess::~ScopedUartAccess() { close(); }

std::int32_t ScopedUartAccess::open() {
  korva_trace::ScopedUartAccessTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "uart::ScopedUartAccess::open",
                                           *this);
  // The exported DMA-UART calls of other threads see the DMA-UART either
  // before or after the whole sequence.
  std::lock_guard lock(korva_api::dmaUartMutex());
  int rc = korva_seams::isDmaUartOpen(m_boardno, m_wasopen);
  if (rc == 0) rc = korva_seams::isDmaUartStarted(m_boardno, m_wasstarted);
  if (rc != 0) {
    korva_seams::closeDmaUart(m_boardno);
    return uartScopeReport(trace, rc);
  }
  // Both do nothing when the DMA-UART is open, or its channel 0 runs.
  rc = korva_seams::openDmaUart(m_boardno);
  if (rc != 0) return uartScopeReport(trace, rc);
  rc = korva_seams::startDmaUart(m_boardno, 0);
  if (rc != 0) {
    if (!m_wasopen) korva_seams::closeDmaUart(m_boardno);
    return uartScopeReport(trace, rc);
  }
  m_isopen = true;
  return 0;
}

void ScopedUartAccess::close() noexcept {
  korva_trace::ScopedUartAccessTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "uart::ScopedUartAccess::close",
                                           *this);
  try {
    std::lock_guard lock(korva_api::dmaUartMutex());
    if (!m_wasstarted) korva_seams::stopDmaUart(m_boardno, 0);
    if (!m_wasopen) korva_seams::closeDmaUart(m_boardno);
  } catch (const std::exception& e) {
    // The scope ends in a destructor: what its calls raise (the board
    // manager gone before a shared scope was released) is written, not
    // passed on.
    KORVA_TRACE_LOG(trace, LogOnError, "{}", e.what());
  } catch (...) {
    KORVA_TRACE_LOG_TEXT(trace, LogOnError, "unknown exception");
  }
  m_isopen = false;
}

std::int32_t ScopedUartAccess::writeBytes(const std::vector<std::uint8_t>& bytes, std::uint32_t delayAfterUs) {
  int polls = 0;
  for (std::uint8_t byte : bytes) {
    if (!waitForTxBit(m_boardno, kTxReady, polls)) return ERR_INTERNAL_ERROR;
    if (!RtWriteRegister(m_boardno, kUartBar, kTxDataRegister, byte)) return ERR_INTERNAL_ERROR;
    polls = 0;
    if (!waitForTxBit(m_boardno, kTxDone, polls)) return ERR_INTERNAL_ERROR;
  }
  uartPause(delayAfterUs);
  return 0;
}

std::pair<std::int32_t, std::uint32_t> ScopedUartAccess::waitNotBusy() {
  const int limit = g_simulatedMode.load() ? kRxPollLimitSimulated : kRxPollLimit;
  std::uint32_t value = 0;
  if (!RtReadRegisterChecked(m_boardno, kUartBar, kRxRegister, value)) return {ERR_INTERNAL_ERROR, 0};
  for (int polls = 0; (value & kRxEmpty) != 0;) {
    uartPause(kPollPauseUs);
    if (++polls >= limit) return {ERR_INTERNAL_ERROR, 0};
    if (!RtReadRegisterChecked(m_boardno, kUartBar, kRxRegister, value)) return {ERR_INTERNAL_ERROR, 0};
  }
  return {0, value};
}

std::pair<std::int32_t, std::uint32_t> ScopedUartAccess::waitBusy() {
  for (int reads = 0; reads < kDrainReadLimit; ++reads) {
    std::uint32_t value = 0;
    if (!RtReadRegisterChecked(m_boardno, kUartBar, kRxRegister, value)) return {ERR_INTERNAL_ERROR, 0};
    if ((value & kRxEmpty) != 0) return {0, value};
  }
  return {ERR_INTERNAL_ERROR, 0};
}

}  // namespace uart
