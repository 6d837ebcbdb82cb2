// The SC18IM700 bridge's baud-rate generator, written at the rate it runs at.
#include "SC18IM700BaudRate.h"

#include <exception>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ParamUpdateChannelUart.h"
#include "TraceResultLog.h"
#include "scoped_uart_access.h"
#include "signatures/SharedSignatures.h"

namespace xk27r {
namespace {

constexpr int kBoardUart = 0;
constexpr std::uint32_t kBridgeClockHz = 7372800;
constexpr std::uint32_t kBrgOffset = 16;
constexpr std::uint8_t kBrg0 = 0x00, kBrg1 = 0x01;
constexpr std::uint32_t kBrgCommandPauseUs = 1000;

}  // namespace

int setBoardUartRate(int board, std::uint32_t baud) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "xk27r::setBoardUartRate");
  try {
    if (int rc = uart::setBdRateToHW(board, kBoardUart, static_cast<int>(baud))) return rc;
    return uart::setFreeRunning(board, kBoardUart);
  } catch (const std::exception& e) {
    // A board without a UART back end: no bridge to reach through it.
    KORVA_TRACE_LOG(trace, LogOnError, "{}", e.what());
    return ERR_INTERNAL_ERROR;
  }
}

int setBridgeBaudRate(int board, std::uint32_t currentBaud, std::uint32_t newBaud) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "setBridgeBaudRate");
  if (newBaud == 0 || kBridgeClockHz / newBaud < kBrgOffset) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
  if (int rc = setBoardUartRate(board, currentBaud)) return rc;
  uart::ScopedUartAccess access(board);
  if (!access.isOpen()) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::uint32_t brg = kBridgeClockHz / newBaud - kBrgOffset;
  const std::vector<std::uint8_t> command{
      'W', kBrg0, static_cast<std::uint8_t>(brg), kBrg1, static_cast<std::uint8_t>(brg >> 8), 'P'};
  if (access.writeBytes(command, kBrgCommandPauseUs) != 0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

}  // namespace xk27r
