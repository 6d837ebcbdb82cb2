// The board service commands: each checks what the command itself decides
// (board index, value range, pointer, channel group) and hands the rest to
// the board's back end for it, whose answer it returns.
#include "ServiceCommands.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <pugixml.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardBackendInterfaces.h"
#include "BoardCanProxy.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "E2PromFacet.h"
#include "FunctionTraceScope.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "korva_core/Seams.h"
#include "signatures/CommandSignatures.h"

namespace {

// Valid for the timing and discrete commands: the 128 board records and
// the virtual board.
bool serviceBoardInRange(int board) { return board >= 0 && board < kBoardPropCount; }

constexpr int kServicePollingMinMs = 10;
constexpr int kServicePollingMaxMs = 1000;
constexpr int kServiceChannelsPerGroup = 32;
constexpr std::uint32_t kServiceBusFaultBits = 32;
// The connector block's EEPROM holds 2,048 bytes; its image starts with a
// 4-byte identifier and a 2-byte length.
constexpr std::size_t kServiceConnectorBlockXmlCapacity = 2048 - 6;

// A non-zero result into the developer log with its text: errors at error
// severity, warnings at warning severity. Returns the result.
int serviceLogged(int code) {
  if (code > 0) KORVA_LOG(LogOnError, "{}", getErrorConstantText(code));
  if (code < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(code));
  return code;
}
template <class Scope>
int serviceLogged(Scope& trace, int code) {
  if (code > 0) KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(code));
  if (code < 0) KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(code));
  return code;
}

std::shared_ptr<param_update_timing::IfUpdateTiming> serviceTimingUpdater(int board) {
  const auto backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  return backends ? backends->getUpdateTiming() : nullptr;
}

// 100011 for a board whose description names a timing updater not built
// yet, else 100010 as for any board left without one.
int missingTimingUpdaterAnswer(int board) {
  return missingStrategyAnswer(board, backend_key::getUpdateTiming, ERR_INTERNAL_ERROR);
}

std::shared_ptr<discret::IfDiscretAccess> serviceDiscretAccess(int board) {
  const auto backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  return backends ? backends->getDiscret() : nullptr;
}

// A discrete-output operation of a board: 768 for a board index outside
// 0..128, nothing to do (0) without discrete access.
template <class Scope, class Operation>
int serviceDiscretOperation(Scope& trace, int board, Operation operation) {
  if (!serviceBoardInRange(board)) return serviceLogged(trace, ERR_INVALID_BOARD_NO);
  const auto access = serviceDiscretAccess(board);
  if (!access) return ERR_NONE;
  return serviceLogged(trace, operation(*access));
}

// The board's channel count of a kind, 0 for a board without record.
std::uint32_t serviceChannelCount(int board, std::uint32_t BOARD_FEATURE_COUNTS::*count) {
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  return record ? record->FeatureInfo.Board.*count : 0;
}

// The device XML text of a peripheral's document, without indentation or
// declaration: the connector block's EEPROM is small.
std::string serviceDeviceXmlText(const pugi::xml_document& document) {
  std::ostringstream text;
  document.save(text, "", pugi::format_raw | pugi::format_no_declaration);
  return text.str();
}

}  // namespace

int CmdGetTimingState(int nBoardNo, int nCommandId, std::int32_t* pVal) {
  korva_trace::CommandAddressTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdGetTimingState", nBoardNo,
                                         nCommandId, pVal);
  if (!serviceBoardInRange(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (pVal == nullptr) return ERR_PARAM_INVALID;
  const auto updater = serviceTimingUpdater(nBoardNo);
  if (!updater) return missingTimingUpdaterAnswer(nBoardNo);
  // An updater that finds no state to report (a network node on hardware)
  // leaves the output as it is: the host reads 0, not what it passed in.
  *pVal = 0;
  return serviceLogged(trace, updater->getTimingState(nBoardNo, pVal));
}

int CmdSetTimingState(int nBoardNo, int nCommandId, int nVal) {
  korva_trace::CommandValueTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdSetTimingState", nBoardNo, nCommandId,
                                       nVal);
  if (!serviceBoardInRange(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const auto updater = serviceTimingUpdater(nBoardNo);
  if (!updater) return missingTimingUpdaterAnswer(nBoardNo);
  if (!updater->hasBoardTiming(nBoardNo)) return serviceLogged(trace, WARNING_TIMINGSTATE_NOTIMINGMODE);
  return serviceLogged(trace, updater->issueResync(nBoardNo));
}

int CmdGetTimingTime(int nBoardNo, int nCommandId, std::int32_t* pVal) {
  korva_trace::CommandValuePtrTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "CmdGetTimingTime", nBoardNo,
                                          nCommandId, pVal);
  if (!serviceBoardInRange(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const auto updater = serviceTimingUpdater(nBoardNo);
  if (!updater) return missingTimingUpdaterAnswer(nBoardNo);
  // The system time first, then the acquisition start time; an error of
  // either ends the refresh, a warning does not.
  if (const int rc = serviceLogged(trace, updater->updateSystemTimeStruct(nBoardNo)); rc > 0) return rc;
  if (const int rc = serviceLogged(trace, updater->updateAcqStartTimeStruct(nBoardNo)); rc > 0) return rc;
  if (updater->isBoardInTimingMode(nBoardNo)) return ERR_NONE;
  return serviceLogged(trace, WARNING_TIMINGSTATE_NOTIMINGMODE);
}

int CmdSetAsyncPollingTime(int nBoardNo, int nPeriodMs) {
  if (nPeriodMs < kServicePollingMinMs || nPeriodMs > kServicePollingMaxMs) return ERR_INVALID_VALUE;
  const auto proxy = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getCANBackendProxy();
  if (!proxy) return ERR_INTERNAL_ERROR;
  return serviceLogged(proxy->setAsyncPollingTime(nPeriodMs));
}

int CmdIDLEDBoard_On(int boardno, int cmdid, int ledcol) {
  korva_trace::IdLedOnTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdIDLEDBoard_On", boardno, cmdid, ledcol);
  return serviceLogged(trace, korva_seams::UpdateIDLed(boardno, ledcol));
}

int CmdIDLEDBoard_Off(int boardno, int cmdid, int ledcol) {
  korva_trace::IdLedOffTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdIDLEDBoard_Off", boardno, cmdid, ledcol);
  return serviceLogged(trace, korva_seams::UpdateIDLed(boardno, 0));
}

int CmdDiscretStateSet(int boardno, int cmdid, int chn) {
  korva_trace::DiscretStateTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdDiscretStateSet", boardno, cmdid,
                                       chn);
  return serviceDiscretOperation(trace, boardno, [chn](discret::IfDiscretAccess& access) { return access.set(chn); });
}

int CmdDiscretStateClear(int boardno, int cmdid, int chn, bool force) {
  korva_trace::DiscretStateTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdDiscretStateClear", boardno, cmdid,
                                       chn);
  return serviceDiscretOperation(trace, boardno,
                                 [chn, force](discret::IfDiscretAccess& access) { return access.clear(chn, force); });
}

int CmdDiscretGroup32Set(int boardno, int cmdid, int val) {
  korva_trace::DiscretGroup32Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdDiscretGroup32Set", boardno, cmdid,
                                         val);
  const int group = cmdid & 0xF;
  // A group is valid only when its first channel exists: with 32 channels
  // group 1 (channels 32..63) is refused.
  if (serviceBoardInRange(boardno) && static_cast<std::uint32_t>(kServiceChannelsPerGroup * group) >=
                                          serviceChannelCount(boardno, &BOARD_FEATURE_COUNTS::MaxChannelCountDiscret))
    return serviceLogged(trace, ERR_DI_CHANNEL_NOT_VALID);
  const auto pattern = static_cast<std::uint32_t>(val);
  return serviceDiscretOperation(
      trace, boardno, [group, pattern](discret::IfDiscretAccess& access) { return access.setGroup(group, pattern); });
}

int CmdGetBusFaultAll(int nBoardNo, std::int32_t* pVal) {
  if (pVal == nullptr) return ERR_PARAM_INVALID;
  const auto proxy = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getCANBackendProxy();
  if (!proxy) return ERR_INTERNAL_ERROR;
  if (!proxy->isOpen()) return ERR_CAN_NOT_OPEN;
  if (!proxy->supportsBusFaultReport()) return ERR_FUNCTION_NOT_VALID_FOR_BOARD;
  const std::uint32_t channels =
      std::min(serviceChannelCount(nBoardNo, &BOARD_FEATURE_COUNTS::MaxChannelCountCAN), kServiceBusFaultBits);
  std::uint32_t faults = 0;
  for (std::uint32_t channel = 0; channel < channels; ++channel) {
    if (proxy->isBusFault(static_cast<int>(channel))) faults |= 1u << channel;
  }
  *pVal = static_cast<std::int32_t>(faults);
  return ERR_NONE;
}

int CmdGetFwWriteProtect(int nBoardNo, std::int32_t* pVal) {
  std::int32_t hardwareState = 1;
  const int rc = korva_seams::fwWriteProtectRead(nBoardNo, &hardwareState);
  // The hardware reads 0 while the firmware is protected.
  if (pVal != nullptr) *pVal = rc == ERR_NONE && hardwareState == 0 ? 1 : 0;
  return serviceLogged(rc);
}

int CmdSetFwWriteProtect(int nBoardNo, int value) {
  if (value != 0 && value != 1) return ERR_PARAM_INVALID;
  return serviceLogged(korva_seams::fwWriteProtectWrite(nBoardNo, value == 1));
}

int CmdWritePeripheralEEPROM(int nBoardNo, int /*nCommandId*/, int index) {
  const std::shared_ptr<BoardFacetAccess> facets = getBoardMgr().part<BoardFacetAccess>(nBoardNo);
  const std::vector<E2PromDataProcessorEntry>& processors = facets->facet<E2PromFacet>().dataProcessors();
  if (index < 0 || static_cast<std::size_t>(index) >= processors.size()) return ERR_PARAM_INVALID;
  // The block's EEPROM is erased before it is written: a peripheral without
  // a device XML, or one too long for the EEPROM, would leave it blank.
  const std::shared_ptr<pugi::xml_document>& document = processors[static_cast<std::size_t>(index)].document;
  if (!document || !document->document_element()) return ERROR_EEPROM_WRITE_FAILED;
  const std::string xml = serviceDeviceXmlText(*document);
  if (xml.size() > kServiceConnectorBlockXmlCapacity) return serviceLogged(ERROR_EEPROM_WRITE_FAILED);

  const auto backends = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getBackends();
  const std::shared_ptr<xk27r::XK27RAccess> access = backends ? backends->getXK27RAccess() : nullptr;
  if (!access) return ERROR_EEPROM_WRITE_FAILED;
  bool confirmed = false;
  if (const int rc = korva_seams::connectorBlockAccessConfirmed(*access, confirmed)) return serviceLogged(rc);
  if (!confirmed) return ERROR_EEPROM_WRITE_FAILED;
  bool written = false;
  if (const int rc = korva_seams::connectorBlockSetDeviceXML(*access, xml, written)) return serviceLogged(rc);
  return written ? ERR_NONE : serviceLogged(ERROR_EEPROM_WRITE_FAILED);
}
