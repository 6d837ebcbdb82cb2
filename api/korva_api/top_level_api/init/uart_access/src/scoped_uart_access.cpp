// The scoped board UART access: open and close of the DMA-UART around a
// creator's transfers.
#include "scoped_uart_access.h"

#include <exception>
#include <mutex>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "korva_core/ApiLocks.h"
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

}  // namespace uart
