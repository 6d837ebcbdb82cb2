// The board reset sequence and its steps.
#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "AcqDefaults.h"
#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommandsCheck.h"
#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardCanProxy.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardObjectOf.h"
#include "BoardProp.h"
#include "BoardReset.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "OnBoardChips.h"
#include "ServiceCommands.h"
#include "SharedHelpers.h"
#include "TraceResultLog.h"
#include "korva_core/BoardGates.h"
#include "korva_core/Seams.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"
#include "vmpxi_api_codes.h"

namespace {

using korva_trace::BoardNoTrace;
using korva_trace::logResult;

// The module of the modular network node.
constexpr std::int32_t kArchetypeNetworkNodeModule = 18;
// Modules from this serial number on no longer need the CAN expander pulse.
constexpr std::uint32_t kFirstSerialWithoutPulse = 0xCE230250u;
// Bus selector of the module's CAN port chips; the multiplexers of ports
// 0..3 and 4..7, and the CAN port expander (8-bit addresses).
constexpr std::uint32_t kCanPortBus = 1;
constexpr std::uint32_t kCanPortMuxLow = 0xE0;
constexpr std::uint32_t kCanPortMuxHigh = 0xE2;
constexpr int kCanPortExpander = 0x40;
constexpr std::uint32_t kPulseWaitMs = 10;
// Channel 100000 addresses every discrete output.
constexpr int kAllDiscreteOutputs = 100000;

// A numeric set under the held API lock.
int setLocked(int board, std::uint32_t command, std::int32_t value) {
  return InternalSetParam_i32(board, command, value, true);
}

// "0x"/"0X" and hex digits up to the end as an unsigned 32-bit number;
// nothing for an empty text, another character or an overflow.
std::optional<std::uint32_t> parseHexSerial(std::string_view text) {
  if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text.remove_prefix(2);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    int digit = -1;
    if (c >= '0' && c <= '9') digit = c - '0';
    if (c >= 'a' && c <= 'f') digit = c - 'a' + 10;
    if (c >= 'A' && c <= 'F') digit = c - 'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * 16 + static_cast<std::uint64_t>(digit);
    if (value > 0xFFFFFFFFu) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// The reset of every channel of one type, channel 0 up.
template <class Scope>
int resetChannels(Scope& trace, int board, std::uint32_t count, int (*reset)(int, int), int result) {
  for (std::uint32_t channel = 0; channel < count; ++channel)
    result = mergeErrorCode(result, logResult(trace, reset(board, static_cast<int>(channel))));
  return result;
}

}  // namespace

int ResetBoard(int nBoardNo, bool bClearOutADCByPass) {
  BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ResetBoard", nBoardNo);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  // The reset stops the acquisition and lays the board's state out anew:
  // the calls without the API lock stay off the board until it is done.
  const korva_api::BoardRetirement retirement(nBoardNo);
  int result = mergeErrorCode(ERR_NONE, logResult(trace, CloseAllAcq(nBoardNo)));
  result = mergeErrorCode(result, logResult(trace, ResetBoardLogical(nBoardNo)));

  board_reset::rebuildChannelTables(nBoardNo);

  if (bClearOutADCByPass) result = mergeErrorCode(result, logResult(trace, clearOutADCByPass(nBoardNo)));
  result = mergeErrorCode(result, logResult(trace, InitGPSReceiver(nBoardNo)));
  result = mergeErrorCode(result, logResult(trace, setLocked(nBoardNo, CMD_UPDATE_PARAM_ALL, 0)));
  result = mergeErrorCode(result, logResult(trace, setLocked(nBoardNo, CMD_UPDATE_PARAM_ACQ_TIMING, 0)));
  result = mergeErrorCode(result, logResult(trace, executeBoardSpecificResetCode(nBoardNo)));
  return result;
}

int CloseAllAcq(int nBoardNo) {
  BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CloseAllAcq", nBoardNo);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  const auto identity = board_reset::boardPartOf<BoardIdentity>(nBoardNo);
  const auto backends = board_reset::boardPartOf<BoardBackendAccess>(nBoardNo);
  int result = ERR_NONE;
  if (const BOARD_PROP* record = identity->getRawBoard(); record && record->AcqRunning)
    result = mergeErrorCode(result, logResult(trace, setLocked(nBoardNo, CMD_STOP_ACQUISITION, 0)));

  // A CAN close that fails leaves the board's CAN in a state the next open
  // must know of: it is part of the answer like every other step.
  if (const std::shared_ptr<IfBoardCanProxy> can = backends->getCANBackendProxy()) {
    if (can->isStarted()) result = mergeErrorCode(result, logResult(trace, korva_seams::stopCAN(nBoardNo, -1)));
    if (can->isOpen()) result = mergeErrorCode(result, logResult(trace, korva_seams::closeCAN(nBoardNo)));
  }
  if (const std::shared_ptr<korva::IfUartBackend> uart = backends->getUartBackend()) {
    if (uart->isStarted()) result = mergeErrorCode(result, logResult(trace, korva_seams::stopDmaUart(nBoardNo, 0)));
    if (uart->isOpen()) result = mergeErrorCode(result, logResult(trace, korva_seams::closeDmaUart(nBoardNo)));
  }
  return result;
}

int ResetBoardLogical(int nBoardNo, bool bSettingsOnly) {
  BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ResetBoardLogical", nBoardNo);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  // The first error of the three steps; warnings are dropped.
  int result = ERR_NONE;
  for (int rc : {logResult(trace, ResetAcqDefaults(nBoardNo)), logResult(trace, SetDefaultAcqCtrl(nBoardNo)),
                 logResult(trace, _ResetChannelsBoard(nBoardNo, bSettingsOnly))}) {
    if (rc > 0 && result == ERR_NONE) result = rc;
  }
  if (result == ERR_NONE) {
    if (BOARD_PROP* record = board_reset::boardPartOf<BoardIdentity>(nBoardNo)->getRawBoard())
      record->LogicalResetDone = true;
  }
  return result;
}

int _ResetChannelsBoard(int nBoardNo, bool bSettingsOnly) {
  BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "_ResetChannelsBoard", nBoardNo);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  int result = mergeErrorCode(ERR_NONE, logResult(trace, checkBoardIndex(nBoardNo)));
  if (result != ERR_NONE) return result;

  const BOARD_PROP* record = board_reset::boardPartOf<BoardIdentity>(nBoardNo)->getRawBoard();
  if (!record) return ERR_INTERNAL_ERROR;
  const BOARD_FEATURE_COUNTS counts = record->FeatureInfo.Board;
  const std::uint32_t dioFeatureCount = record->FeatureInfo.Declared.DigitalIO;

  result = resetChannels(trace, nBoardNo, counts.MaxChannelCountAI, &_ResetChannelAI, result);
  result = resetChannels(trace, nBoardNo, counts.MaxChannelCountARef, &_ResetChannelARef, result);
  result = resetChannels(trace, nBoardNo, counts.MaxChannelCountCNT, &_ResetChannelCNT, result);
  result = resetChannels(trace, nBoardNo, counts.MaxChannelCountBoardCNT, &_ResetChannelBDCNT, result);
  if (dioFeatureCount != 0 && !bSettingsOnly) {
    const int cleared = CmdDiscretStateClear(nBoardNo, CMD_DISCRET_STATE_CLEAR, kAllDiscreteOutputs, true);
    result = mergeErrorCode(result, logResult(trace, cleared));
  }
  result = resetChannels(trace, nBoardNo, counts.MaxChannelCountDiscret, &_ResetChannelDI, result);
  result = resetChannels(trace, nBoardNo, counts.MaxChannelCountCAN, &_ResetChannelCAN, result);
  result = resetChannels(trace, nBoardNo, counts.MaxChannelCountCANFD, &_ResetChannelCANFD, result);
  // Channel 0 once, whatever the board's UART channels.
  result = mergeErrorCode(result, logResult(trace, _ResetChannelUART(nBoardNo, 0)));
  if (!bSettingsOnly) result = mergeErrorCode(result, logResult(trace, _ResetPolling(nBoardNo)));
  return result;
}

int _ResetPolling(int nBoardNo) {
  BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "_ResetPolling", nBoardNo);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  const std::shared_ptr<polling::IfPollingBackend> polling =
      board_reset::boardPartOf<BoardBackendAccess>(nBoardNo)->getPollingBackend();
  if (!polling) return ERR_NONE;
  return polling->stopPolling();
}

int executeBoardSpecificResetCode(int boardno) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "executeBoardSpecificResetCode", boardno);
  if (board_reset::boardPartOf<BoardIdentity>(boardno)->getArchetype() != kArchetypeNetworkNodeModule) return ERR_NONE;
  const std::optional<std::uint32_t> serial =
      parseHexSerial(board_reset::boardPartOf<BoardFacetAccess>(boardno)->getSerialNumberFromE2Prom());
  if (serial && *serial >= kFirstSerialWithoutPulse) return ERR_NONE;

  // Both multiplexers off the bus, then output P0 of the expander high for
  // about 10 ms, all outputs low at the end. Every write runs; their
  // results are the step's answer.
  namespace chips = i2c_generic;
  int result = logResult(trace, chips::PCA9546::deselectChannels(boardno, kCanPortMuxLow, kCanPortBus));
  result =
      mergeErrorCode(result, logResult(trace, chips::PCA9546::deselectChannels(boardno, kCanPortMuxHigh, kCanPortBus)));
  for (unsigned long level : {0x00ul, 0x01ul, 0x00ul}) {
    const int written = chips::Set_TCA6408_Data(boardno, kCanPortExpander, kCanPortBus, std::bitset<8>(level));
    result = mergeErrorCode(result, logResult(trace, written));
    apiSleepMs(kPulseWaitMs, false);
  }
  return result;
}
