// The UART update pass.
#include "ParamUpdateChannelUart.h"

#include <exception>
#include <memory>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiReturnCode.h"
#include "BoardBackendInterfaces.h"
#include "BoardDocuments.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "PropBoard.h"
#include "ReceiverCommands.h"
#include "TraceResultLog.h"
#include "scoped_uart_access.h"
#include "signatures/SharedSignatures.h"

namespace {

using korva_trace::BoardChannelTrace;
using korva_trace::logResult;

constexpr int kAllChannels = 100000;
// A board may report more UART channels than this in MaxChannelCountUART; the pass stops at the
// last one that has a record.
constexpr int kRecordChannels = 4;
constexpr std::uint32_t kModeNmea = 2;

}  // namespace

// A missing property, an empty one and a value outside the range all give 0: 7 is returned as 7, 8
// becomes 0. UpdateUart then sets the rate directly and does not negotiate.
std::uint8_t getReceiverType(std::uint32_t nBoardNo, int nChannelNo) {
  const std::shared_ptr<Prop::Board> properties =
      getBoardMgr().part<BoardDocuments>(static_cast<std::int32_t>(nBoardNo))->getPropBoard();
  const Prop::Property* type =
      properties ? properties->findChannelProperty(nChannelNo, Prop::kChannelUART, "ReceiverType") : nullptr;
  if (!type || type->values.empty()) {
    KORVA_LOG(LogDeveloperDebug, "Unable to deduce Receiver-Type");
    return 0;
  }
  const std::uint32_t value = type->values.front().value.asUInt();
  return value >= 1 && value <= 7 ? static_cast<std::uint8_t>(value) : 0;
}

int UpdateNMEAMessages(int nBoardNo, int nChannelNo) {
  BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "UpdateNMEAMessages", nBoardNo, nChannelNo);
  // Must come before the record is indexed below.
  if (!gps_uart::isUartRecord(nBoardNo, nChannelNo)) return logResult(trace, ERR_INVALID_CHANNEL_NO);
  const std::shared_ptr<gps::IfGPSHWAccess> receiver = gps_uart::receiverOf(nBoardNo);
  if (!receiver) return ERR_INTERNAL_ERROR;
  const std::string command = receiver->getNMEAMessagesCommand(g_boardProps[nBoardNo].UartChnProp[nChannelNo]);
  // Decided before the UART access is opened, so a channel with nothing to send does not touch the
  // UART.
  if (command.empty()) return 0;
  uart::ScopedUartAccess access(nBoardNo);
  int result = 0;
  if (access.isOpen()) result = logResult(trace, gps_uart::sendToReceiver(nBoardNo, nChannelNo, command));
  // When the access did not open, result is still 0 and the failure shows only through
  // getOpenResult.
  return mergeErrorCode(result, access.getOpenResult());
}

int updateReceiverSettings(int nBoardNo, int nChannelNo) {
  BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "updateReceiverSettings", nBoardNo, nChannelNo);
  if (!gps_uart::isUartRecord(nBoardNo, nChannelNo)) return logResult(trace, ERR_INVALID_CHANNEL_NO);
  const std::shared_ptr<gps::IfGPSHWAccess> receiver = gps_uart::receiverOf(nBoardNo);
  if (!receiver) return ERR_INTERNAL_ERROR;
  const std::vector<std::string> commands =
      receiver->getReceiverSettingsCommands(g_boardProps[nBoardNo].UartChnProp[nChannelNo]);
  if (commands.empty()) return 0;
  uart::ScopedUartAccess access(nBoardNo);
  int result = 0;
  if (access.isOpen()) {
    for (const std::string& command : commands) {
      if (command.empty()) continue;
      // Every command counts: a later success does not hide a refused one.
      result = mergeErrorCode(result, logResult(trace, gps_uart::sendToReceiver(nBoardNo, nChannelNo, command)));
    }
  }
  return mergeErrorCode(result, access.getOpenResult());
}

// Runs rate, receiver commands and sync counter in that order. A failure in one step does not stop
// the next ones; the codes are merged, so a channel with a failed rate still gets its sync
// counter.
int UpdateUart(std::uint32_t nBoardNo, std::uint32_t nChannelNo) {
  const int board = static_cast<int>(nBoardNo);
  const int channel = static_cast<int>(nChannelNo);
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "UpdateUart", board, channel);
  // The casts above can turn a huge unsigned number into a negative one, which this check refuses
  // before the record is referenced.
  if (!gps_uart::isUartRecord(board, channel)) return logResult(trace, ERR_INVALID_CHANNEL_NO);
  BOARD_UART_CHANNEL_PROP_EX& record = g_boardProps[board].UartChnProp[channel];
  const std::shared_ptr<korva::IfUartBackend> backend = gps_uart::uartBackendOf(board);

  int result = 0;
  // The rate helpers throw as well as return codes. Catching here keeps the remaining steps
  // running and turns the exception into a code.
  try {
    int r = 0;
    if (!backend) {
      r = ERR_INTERNAL_ERROR;
    } else if (getReceiverType(nBoardNo, channel) == 0 || !backend->supportsAutoBaud()) {
      // Taken without a known receiver type or without automatic rate support: the configured rate
      // is set and nobody is asked whether the receiver hears it.
      r = backend->setBaudRate(backend->getConfiguredBaudRate(channel)) == ApiSuccess ? 0 : ERR_INTERNAL_ERROR;
    } else {
      // LastReceiverBaudRate is passed by reference, so the rate learned here stays in the record
      // for the next update.
      r = setGPSUARTBaudRate(board, channel, backend->getConfiguredBaudRate(channel), record.LastReceiverBaudRate);
    }
    result = logResult(trace, r);
  } catch (const std::exception& e) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", e.what());
    result = logResult(trace, ERR_INTERNAL_ERROR);
  }

  // Follows the rate step because the commands travel over the same UART and need the rate that
  // was just agreed.
  if (record.Mode == kModeNmea) {
    result = mergeErrorCode(result, logResult(trace, UpdateNMEAMessages(board, channel)));
    result = mergeErrorCode(result, logResult(trace, updateReceiverSettings(board, channel)));
  }

  // Has to come after the rate step, since the negotiation switches the sync counter off; set
  // earlier, the channel's own mode would be lost.
  if (!backend || backend->setSyncCounter(static_cast<std::int32_t>(record.SyncCounter)) != ApiSuccess)
    result = mergeErrorCode(result, logResult(trace, ERR_SET_VALUE));
  return result;
}

// Walks the channels the board reports and updates those that match the selector. With 6 reported
// channels and the selector 100000, channels 0 to 3 are updated and the loop ends at 4. A selector
// that matches none leaves the result at 0.
int ParamUpdateChannelUART(int nBoardNo, int nChannelNo) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ParamUpdateChannelUART", nBoardNo, nChannelNo);
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return logResult(trace, ERR_BOARD_NOT_FOUND);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Start Update Loop");
  int result = 0;
  const std::uint32_t count = g_boardProps[nBoardNo].FeatureInfo.Board.MaxChannelCountUART;
  for (std::uint32_t i = 0; i < count; ++i) {
    const int channel = static_cast<int>(i);
    if (nChannelNo != channel && nChannelNo != kAllChannels) continue;
    if (channel >= kRecordChannels) break;
    result = mergeErrorCode(result, logResult(trace, UpdateUart(static_cast<std::uint32_t>(nBoardNo), i)));
    // A single channel has been handled, so the rest need not be compared.
    if (nChannelNo != kAllChannels) break;
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Done  int ReturnError = {},", result);
  return result;
}
