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
constexpr std::uint32_t kBaud = 115200, kFallbackBaud = 9600;
// The DS2482 at 0x18: Device Reset, then one status byte; its RST bit says
// the bridge understood.
constexpr std::uint8_t kBridgeProbe[] = {'S', 0x30, 0x01, 0xF0, 'S', 0x31, 0x01, 'P'};
constexpr std::uint32_t kDeviceResetFlag = 0x10;
// Bytes an answering block may have queued before the status.
constexpr int kProbeReads = 256;

}  // namespace

int setBoardUartRate(int board, std::uint32_t baud) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "xk27r::setBoardUartRate");
  try {
    // The rate is set first; if that fails, free-running mode is not touched and the code goes
    // straight back to the caller.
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
  // The zero test guards the division, and the second test keeps the unsigned subtraction below
  // from wrapping. 460,800 gives 16 and is the highest rate accepted, with a generator value of 0;
  // 460,801 gives 15 and is refused.
  if (newBaud == 0 || kBridgeClockHz / newBaud < kBrgOffset) return korva_trace::logResult(trace, ERR_PARAM_INVALID);
  // The command has to travel at the rate the bridge listens at now. The board UART is left at
  // that old rate afterwards, so the caller must set the new one before talking to the bridge
  // again.
  if (int rc = setBoardUartRate(board, currentBaud)) return rc;
  uart::ScopedUartAccess access(board);
  if (!access.isOpen()) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::uint32_t brg = kBridgeClockHz / newBaud - kBrgOffset;
  // Both halves go in one register command. For 9,600 baud the value is 768 - 16 = 752, or 0x2F0,
  // sent as low byte 0xF0 and high byte 0x02.
  const std::vector<std::uint8_t> command{
      'W', kBrg0, static_cast<std::uint8_t>(brg), kBrg1, static_cast<std::uint8_t>(brg >> 8), 'P'};
  if (access.writeBytes(command, kBrgCommandPauseUs) != 0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

}  // namespace xk27r

namespace xk27r {

int testBridgeBaudRate(int board, std::uint32_t baud) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "xk27r::testBridgeBaudRate");
  if (int rc = setBoardUartRate(board, baud)) return rc;
  uart::ScopedUartAccess access(board);
  if (!access.isOpen()) return 0;
  access.waitBusy();
  const std::vector<std::uint8_t> probe(std::begin(kBridgeProbe), std::end(kBridgeProbe));
  if (access.writeBytes(probe, kBrgCommandPauseUs) != 0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // Bytes without the flag are skipped: 0x08 is passed over, 0x18 ends the search with success.
  // The first failed wait ends it too, so a silent block does not cost 256 waits.
  for (int i = 0; i < kProbeReads; ++i) {
    const auto [rc, value] = access.waitNotBusy();
    if (rc != 0) break;
    if (value & kDeviceResetFlag) return 0;
  }
  return ERROR_TEDS_NOT_FOUND;
}

// Each probe sets the board UART itself, so the last call also moves the board from the fallback
// rate to the new one and confirms that the bridge followed. Any nonzero first result, not just
// silence, leads to the switch.
int bringBridgeTo115200(int board) {
  if (testBridgeBaudRate(board, kBaud) == 0) return 0;
  if (int rc = setBridgeBaudRate(board, kFallbackBaud, kBaud)) return rc;
  return testBridgeBaudRate(board, kBaud);
}

}  // namespace xk27r
