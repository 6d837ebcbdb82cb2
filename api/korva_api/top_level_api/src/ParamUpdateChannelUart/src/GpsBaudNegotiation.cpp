// The GNSS receiver baud-rate negotiation and the board UART's rate and
// sync counter.
#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "ChannelPropSupport.h"
#include "DmaConfig.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateChannelUart.h"
#include "PropBoard.h"
#include "ReceiverCommands.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "scoped_uart_access.h"
#include "signatures/SharedSignatures.h"

namespace gps_uart {

// Callers that index g_boardProps[board].UartChnProp[channel] run this check first, since both
// values serve there as plain array indexes: channel 3 passes, 4 and -1 are refused.
bool isUartRecord(int board, int channel) {
  return board >= 0 && board < kBoardPropCount && channel >= 0 && channel < 4;
}

// Empty both when the board has no back ends and when those hold no UART back end, so callers need
// only one test. The board index is not checked here.
std::shared_ptr<korva::IfUartBackend> uartBackendOf(int board) {
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  return backends ? backends->getUartBackend() : nullptr;
}

std::shared_ptr<gps::IfGPSHWAccess> receiverOf(int board) {
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  return backends ? backends->getGPSHWAccess() : nullptr;
}

int sendToReceiver(int board, int channel, const std::string& text) {
  return internal::veMaWriteUart(board, channel, text);
}

}  // namespace gps_uart

namespace {

using korva_trace::BoardChannelTrace;
using korva_trace::logResult;

// Passed to setSyncCounter while a rate is tested or switched. UpdateUart sets the channel's own
// mode afterwards.
constexpr std::int32_t kSyncCounterNone = 3;
// Equal to kLineTimeoutMs, so with a silent receiver the test of a remembered rate ends after one
// timed-out read.
constexpr std::uint32_t kKnownRateTestMs = 250;
// Room for eight timed-out reads of 250 ms, which is what each silent candidate costs the search.
constexpr std::uint32_t kSearchTestMs = 2000;
constexpr std::uint32_t kLineTimeoutMs = 250;
constexpr std::uint32_t kFlushTimeoutMs = 1000;

// The result is a bare pointer that does not keep the Prop::Board alive, so use it at once and do
// not store it. Null means that the board has no properties or no such item.
const Prop::Property* supportedRates(int board) {
  const std::shared_ptr<Prop::Board> properties = getBoardMgr().part<BoardDocuments>(board)->getPropBoard();
  // The rates are the "OptionGPSUart" item of the board's timing property.
  return properties ? properties->findAcqTimingProperty("OptionGPSUart") : nullptr;
}

// rfind with position 0 can match only at the start, so the rest of the text is not searched.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

namespace uart {

// A missing back end counts as a refusal. Neither testBaudrate, doAutoBaud nor setGPSUARTBaudRate
// catches the exception, so it ends the whole negotiation, and UpdateUart turns it into
// ERR_INTERNAL_ERROR.
std::int32_t setBdRateToHW(int nBoardNo, int chn_no, int BaudRate) {
  BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "uart::setBdRateToHW", nBoardNo, chn_no);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Setting HW to Baudrate  uint32 BaudRate = {},", BaudRate);
  const std::shared_ptr<korva::IfUartBackend> backend = gps_uart::uartBackendOf(nBoardNo);
  if (!backend || backend->setBaudRate(static_cast<std::uint32_t>(BaudRate)) != ApiSuccess)
    throw std::runtime_error("Unable to set baud rate to HW");
  return 0;
}

// Reports failure by its return value, unlike setBdRateToHW, so callers have to check it.
std::int32_t setFreeRunning(int nBoardNo, int chn_no) {
  BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "uart::setFreeRunning", nBoardNo, chn_no);
  const std::shared_ptr<korva::IfUartBackend> backend = gps_uart::uartBackendOf(nBoardNo);
  if (!backend || backend->setSyncCounter(kSyncCounterNone) != ApiSuccess) return logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

}  // namespace uart

// Reads the rate back from the back end and lets AdjustFloatToLower fit it to the "OptionGPSUart"
// values. setGPSUARTBaudRate uses the result as the first search candidate, and in simulated mode
// only as a check.
std::int32_t getAdjustedUartBaudRate(int nBoardNo) {
  const std::shared_ptr<korva::IfUartBackend> backend = gps_uart::uartBackendOf(nBoardNo);
  const Prop::Property* rates = supportedRates(nBoardNo);
  // Without supported rates the rate read back cannot be rounded to one.
  if (!backend || !rates) throw std::runtime_error("Error adjusting queried UART Baud");
  float adjusted = 0.0f;
  const int rc = AdjustFloatToLower(nullptr, &adjusted, static_cast<float>(backend->getBaudRate()), *rates);
  if (rc != 0 && rc != 11 && rc != -11) throw std::runtime_error("Error adjusting queried UART Baud");
  return static_cast<std::int32_t>(adjusted);
}

// Moves the board UART to baud_rate, sends the communication test command and reads lines until
// one proves the receiver is there or the time is up. The board UART stays at baud_rate and the
// sync counter stays off afterwards, whatever the outcome.
int testBaudrate(gps::IfGPSHWAccess& receiver, int nBoardNo, int chn_no, std::uint32_t baud_rate,
                 std::uint32_t total_to_ms) {
  BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "testBaudrate", nBoardNo, chn_no);
  const std::string command = receiver.getCommTestCommand(nBoardNo, chn_no);
  // The rate is set before anything is sent, because the test command must go out at the rate
  // under test.
  uart::setBdRateToHW(nBoardNo, chn_no, static_cast<int>(baud_rate));
  if (int rc = uart::setFreeRunning(nBoardNo, chn_no)) return logResult(trace, rc);
  uart::ScopedUartAccess access(nBoardNo);
  if (!access.isOpen()) return access.getOpenResult();
  // A failed flush is only logged; the test goes on without it.
  logResult(trace, korva_seams::swFlushUART(nBoardNo, chn_no, kFlushTimeoutMs));
  if (int rc = gps_uart::sendToReceiver(nBoardNo, chn_no, command)) return logResult(trace, rc);

  korva::IfWaitClock& clock = korva::waitClock();
  const std::int64_t start = clock.nowNs();
  bool heard = false;
  for (int attempt = 1;; ++attempt) {
    std::string line;
    // The return code is kept for later, so whatever text arrived is examined first, even when the
    // read reported an error.
    const int rc = korva_seams::readUARTLine(nBoardNo, chn_no, kLineTimeoutMs, line);
    // Both checks below look at the start of the line, so leading line ends have to go:
    // "\r\n$GPGGA" becomes "$GPGGA". A line of nothing but line ends becomes empty.
    line.erase(0, line.find_first_not_of("\r\n") == std::string::npos ? line.size() : line.find_first_not_of("\r\n"));
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, " std::string sLine = '{}',", line);
    if (startsWith(line, "$GP") || startsWith(line, "$PO")) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "nmea sentence found @  uint32 baud_rate = {},", baud_rate);
      heard = true;
    } else if (receiver.checkCommTestAnswer(nBoardNo, chn_no, line, baud_rate)) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "checkCommTestAnswer BaudRate= uint32 baud_rate = {},", baud_rate);
      heard = true;
    }
    if (heard) break;
    // ERR_INTERNAL_ERROR from a read does not end the test, so a quiet line is read again until
    // the time is up. Any other error ends it at once.
    if (rc != 0 && rc != ERR_INTERNAL_ERROR) break;
    // Repeats the command after attempts 2, 5, 8 and so on, in case the receiver missed the first
    // one. The result is ignored, as the next read shows whether it helped.
    if ((attempt + 1) % 3 == 0) gps_uart::sendToReceiver(nBoardNo, chn_no, command);
    // Checked after the read, so at least one read takes place even with a tiny limit, and the
    // total can run over by up to one read.
    if (korva::elapsedMs(clock, start) >= static_cast<std::int64_t>(total_to_ms)) break;
  }
  if (heard) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Baudratetest OK @ uint32 baud_rate = {},", baud_rate);
    return mergeErrorCode(0, access.getOpenResult());
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Baudratetest failed @ uint32 baud_rate = {},", baud_rate);
  return mergeErrorCode(ERR_INTERNAL_ERROR, access.getOpenResult());
}

// Tries the candidates in the given order, so the caller puts the likeliest first. A return of 0
// does not mean that a rate was found; only foundBaudRate tells that.
int doAutoBaud(int nBoardNo, int chn_no, const std::vector<std::uint32_t>& vBaudRates, std::uint32_t& foundBaudRate) {
  BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "doAutoBaud", nBoardNo, chn_no);
  foundBaudRate = 0;
  // Held over the whole search, while testBaudrate opens an access of its own inside it for each
  // candidate.
  uart::ScopedUartAccess access(nBoardNo);
  const std::shared_ptr<gps::IfGPSHWAccess> receiver = gps_uart::receiverOf(nBoardNo);
  if (access.isOpen() && receiver) {
    std::vector<std::uint32_t> tried;
    for (std::uint32_t rate : vBaudRates) {
      // Callers may pass duplicates: 9600, 115200, 9600, 38400 gives three tests, not four, which
      // saves 2 s when nobody answers at 9600.
      if (std::find(tried.begin(), tried.end(), rate) != tried.end()) continue;
      tried.push_back(rate);
      if (testBaudrate(*receiver, nBoardNo, chn_no, rate, kSearchTestMs) == 0) {
        foundBaudRate = rate;
        break;
      }
    }
  }
  return access.getOpenResult();
}

int setBaudRateToReceiver(gps::IfGPSHWAccess& receiver, int nBoardNo, int chn_no, std::uint32_t BaudRate) {
  BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "setBaudRateToReceiver", nBoardNo, chn_no);
  if (!gps_uart::isUartRecord(nBoardNo, chn_no)) return logResult(trace, ERR_INVALID_CHANNEL_NO);
  uart::ScopedUartAccess access(nBoardNo);
  if (!access.isOpen()) return 0;
  const std::string command = receiver.getBaudRateCommand(g_boardProps[nBoardNo].UartChnProp[chn_no], BaudRate);
  return logResult(trace, gps_uart::sendToReceiver(nBoardNo, chn_no, command));
}

// Runs in up to three stages: a short test of the remembered rate, a search when none is
// remembered or it fails, and a switch when the receiver talks at another rate. A remembered rate
// that differs from BaudRate is not tested; the switch starts from it directly.
int setGPSUARTBaudRate(int nBoardNo, int chn_no, std::uint32_t BaudRate, std::uint32_t& LastBaudrate) {
  BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "setGPSUARTBaudRate", nBoardNo, chn_no);
  if (g_simulatedMode.load()) {
    const int rc = uart::setBdRateToHW(nBoardNo, chn_no, static_cast<int>(BaudRate));
    // Called only for its exception, which reports a rate that cannot be fitted to the supported
    // ones; the value is dropped.
    if (rc == 0) getAdjustedUartBaudRate(nBoardNo);
    return rc;
  }
  const std::shared_ptr<gps::IfGPSHWAccess> receiver = gps_uart::receiverOf(nBoardNo);
  if (!receiver) return logResult(trace, ERR_INTERNAL_ERROR);

  if (BaudRate == LastBaudrate) {
    if (testBaudrate(*receiver, nBoardNo, chn_no, LastBaudrate, kKnownRateTestMs) == 0) return 0;
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "should be same baudrate, but test failed @ uint32 BaudRate = {},",
                    BaudRate);
    // Zero leads into the search below within the same call.
    LastBaudrate = 0;
  }
  if (LastBaudrate == 0) {
    std::vector<std::uint32_t> candidates;
    try {
      // After a failed test above, the hardware is already at BaudRate, so this yields that rate
      // rather than the one set before the call.
      candidates.push_back(static_cast<std::uint32_t>(getAdjustedUartBaudRate(nBoardNo)));
    } catch (const std::exception&) {
      // The hardware's rate is then no candidate.
    }
    candidates.push_back(BaudRate);
    const Prop::Property* rates = supportedRates(nBoardNo);
    if (!rates) return logResult(trace, ERR_INTERNAL_ERROR);
    for (const Prop::IDElement& rate : rates->values) candidates.push_back(rate.value.asUInt());
    // LastBaudrate is the output here: it is the rate found, or 0 when no candidate was heard.
    doAutoBaud(nBoardNo, chn_no, candidates, LastBaudrate);
  }
  if (LastBaudrate == 0) return logResult(trace, ERR_INTERNAL_ERROR);
  if (BaudRate == LastBaudrate) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Autobauding turned up same baudrate. Done. uint32 BaudRate = {},",
                    BaudRate);
    uart::setBdRateToHW(nBoardNo, chn_no, static_cast<int>(LastBaudrate));
    return 0;
  }
  // Switch the receiver from the rate it talks at. Should any step fail, the
  // receiver may be left at either rate: the next update searches again.
  const std::uint32_t found = LastBaudrate;
  // Cleared before the first step that can fail or throw, so each early exit from here on leaves 0
  // behind.
  LastBaudrate = 0;
  // The receiver can read the switch command only at the rate it uses now. With a remembered rate
  // no test has run, so the board UART may still be at another one.
  uart::setBdRateToHW(nBoardNo, chn_no, static_cast<int>(found));
  if (int rc = uart::setFreeRunning(nBoardNo, chn_no)) return logResult(trace, rc);
  if (int rc = setBaudRateToReceiver(*receiver, nBoardNo, chn_no, BaudRate)) return logResult(trace, rc);
  // This call also moves the board UART to BaudRate, so it must follow the switch command.
  if (int rc = testBaudrate(*receiver, nBoardNo, chn_no, BaudRate, kSearchTestMs)) {
    logResult(trace, rc);
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "failed to set GPS UART Baudrate on HW to @ uint32 BaudRate = {},",
                    BaudRate);
    return rc;
  }
  LastBaudrate = BaudRate;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "set GPS UART Baudrate on HW to @ uint32 BaudRate = {},", BaudRate);
  return 0;
}
