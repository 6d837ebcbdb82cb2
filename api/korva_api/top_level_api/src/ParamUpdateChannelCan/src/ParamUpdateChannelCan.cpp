// The CAN and CAN FD update passes.
#include "ParamUpdateChannelCan.h"

#include <cstring>
#include <memory>
#include <optional>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardCanProxy.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "ErrorMerge.h"
#include "IfUpdateCan.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace {

using korva_trace::BoardChannelTrace;
using korva_trace::logResult;

constexpr int kAllChannels = 100000;
constexpr int kChannelGroup = 100001;
constexpr int kRecordChannels = 4;

// The termination of the channel through the board family's updater:
// 100010 without one. The result is logged.
int updateCanTermination(BoardChannelTrace& trace, const BoardBackendAccess& board, int nBoardNo, int nChannelNo) {
  const std::shared_ptr<KorvaBoardBackends> backends = board.getBackends();
  const std::shared_ptr<param_update_can::IfUpdateCan> updater = backends ? backends->getParamUpdateCAN() : nullptr;
  if (!updater) {
    KORVA_TRACE_LOG(trace, LogOnError, "BoardId {}: CAN termination updater unavailable in UpdateCANKorva_CAN",
                    nBoardNo);
    return logResult(trace, ERR_INTERNAL_ERROR);
  }
  return logResult(trace, updater->updateTermination(nBoardNo, nChannelNo));
}

// The checks both channel updates make first: the board open, its CAN
// proxy there, the channel not running. 0 when the update may go on.
int canChannelUpdatable(const BoardIdentity& board, const IfBoardCanProxy* proxy, int nChannelNo) {
  if (nChannelNo < 0 || nChannelNo >= kRecordChannels) return ERR_INVALID_CHANNEL_NO;
  if (!board.isBoardOpen()) return ERR_BOARD_NOT_OPEN;
  if (!proxy) return ERR_FUNCTION_NOT_IMPLEMENTED;
  if (proxy->isChannelStarted(nChannelNo)) return ERR_CAN_ALREADY_STARTED;
  return 0;
}

bool flagRaised(std::uint8_t flag) { return flag == 1; }

// Runs `update` for every selected channel below `count` (and below 4)
// whose flag is raised. A channel keeps its flag when its update failed
// with an error.
template <class Update>
int runCanChannels(BoardChannelTrace& trace, int nBoardNo, int nChannelNo, std::uint32_t count, std::uint8_t* flags,
                   Update update) {
  int result = 0;
  for (int i = 0; static_cast<std::uint32_t>(i) < count; ++i) {
    const bool single = nChannelNo != kAllChannels && nChannelNo != kChannelGroup;
    if (single && nChannelNo != i) continue;
    if (i < kRecordChannels && flagRaised(flags[i])) {
      const int r = logResult(trace, update(nBoardNo, i));
      result = mergeErrorCode(result, r);
      if (r <= 0) flags[i] = 0;
    }
    if (single) break;
  }
  return result;
}

BoardIdentity& identityOf(int nBoardNo) { return *getBoardMgr().part<BoardIdentity>(nBoardNo); }
BoardBackendAccess& backendsOf(int nBoardNo) { return *getBoardMgr().part<BoardBackendAccess>(nBoardNo); }

}  // namespace

int ParamUpdateChannelCAN(int nBoardNo, int nChannelNo) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ParamUpdateChannelCAN", nBoardNo, nChannelNo);
  BOARD_PROP* record = identityOf(nBoardNo).getRawBoard();
  if (!record) return ERR_BOARD_NOT_FOUND;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Start CAN Update Loop");
  const int result = runCanChannels(trace, nBoardNo, nChannelNo, record->FeatureInfo.Board.MaxChannelCountCAN,
                                    record->UpdateState.CanChannel, &updateChannelCAN);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "CAN Done  int ReturnError = {},", result);
  return result;
}

int ParamUpdateChannelCANFD(int nBoardNo, int nChannelNo) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ParamUpdateChannelCANFD", nBoardNo, nChannelNo);
  BOARD_PROP* record = identityOf(nBoardNo).getRawBoard();
  if (!record) return ERR_BOARD_NOT_FOUND;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Start CANFD Update Loop");
  const std::uint32_t count = record->FeatureInfo.Board.MaxChannelCountCANFD;
  int result =
      runCanChannels(trace, nBoardNo, nChannelNo, count, record->UpdateState.CanFdChannel, &updateChannelCANFD);
  for (std::uint32_t j = 0; j < count; ++j) {
    result = mergeErrorCode(result, logResult(trace, postUpdateChannelCANFD(nBoardNo, static_cast<int>(j))));
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "CANFD Done  int ReturnError = {},", result);
  return result;
}

int updateChannelCAN(int nBoardNo, int nChannelNo) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "updateChannelCAN", nBoardNo, nChannelNo);
  const BoardIdentity& board = identityOf(nBoardNo);
  const BoardBackendAccess& backends = backendsOf(nBoardNo);
  const std::shared_ptr<IfBoardCanProxy> proxy = backends.getCANBackendProxy();
  if (int rc = canChannelUpdatable(board, proxy.get(), nChannelNo)) {
    // The developer log, never the host's standard output.
    if (rc == ERR_BOARD_NOT_OPEN) KORVA_TRACE_LOG(trace, LogOnError, "Board not open");
    if (rc == ERR_CAN_ALREADY_STARTED) KORVA_TRACE_LOG(trace, LogOnError, "already started");
    return logResult(trace, rc);
  }
  const int termination = updateCanTermination(trace, backends, nBoardNo, nChannelNo);
  const int r = mergeErrorCode(0, termination);

  const BOARD_CAN_CHANNEL_PROP_EX& channel = board.getRawBoard()->CanChnProp[nChannelNo];
  BOARD_CAN_PARAM param;
  param.Used = channel.Used != 0;
  param.BaudRate = channel.BaudRate;
  param.ListenOnly = channel.ListenOnly != 0;
  param.Loopback = channel.Loopback != 0;
  param.Termination = channel.Termination;
  param.PhyLayer = channel.PhyLayer;
  param.SyncCounter = channel.SyncCounter;
  const std::uint8_t recordBytes[4] = {channel.Cnf1, channel.Cnf2, channel.Cnf3, channel.Flag2};
  std::memcpy(param.RecordBytes, recordBytes, sizeof recordBytes);
  const std::optional<std::uint32_t> achievable = proxy->getAchievableBaudRate(channel.BaudRate, 0, nChannelNo);
  if (!achievable) return logResult(trace, ERROR_CAN_BAUDRATE_NOT_VALID);
  param.AchievableBaudRate = *achievable;
  const int s = logResult(trace, proxy->setChannelPropertyCAN(nChannelNo, param));
  return mergeErrorCode(r, s);
}

namespace {

// One phase's timing; false when a TSeg value does not fit its byte.
bool canFdTiming(const BOARD_CANFD_BIT_TIMING& from, BOARD_CAN_FD_TIMING& to) {
  if (from.TSeg1 < 0 || from.TSeg1 > 255 || from.TSeg2 < 0 || from.TSeg2 > 255) return false;
  to.SamplePoint = from.SamplePoint;
  to.Sjw = 1;
  to.TSeg1 = static_cast<std::uint8_t>(from.TSeg1);
  to.TSeg2 = static_cast<std::uint8_t>(from.TSeg2);
  to.Prescaler = static_cast<std::uint32_t>(from.Prescaler);
  return true;
}

}  // namespace

int updateChannelCANFD(int nBoardNo, int nChannelNo) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "updateChannelCANFD", nBoardNo, nChannelNo);
  const BoardIdentity& board = identityOf(nBoardNo);
  const BoardBackendAccess& backends = backendsOf(nBoardNo);
  const std::shared_ptr<IfBoardCanProxy> proxy = backends.getCANBackendProxy();
  if (int rc = canChannelUpdatable(board, proxy.get(), nChannelNo)) return logResult(trace, rc);
  // The CAN FD back end switches the termination itself (front-end block).

  const BOARD_CANFD_CHANNEL_PROP_EX& channel = board.getRawBoard()->CanFDChnProp[nChannelNo];
  const std::optional<std::uint32_t> nominal = proxy->getAchievableBaudRate(channel.BaudRate, 0, nChannelNo);
  if (!nominal) return logResult(trace, ERROR_CANFD_BAUDRATE_NOT_VALID);
  const std::optional<std::uint32_t> data = proxy->getAchievableBaudRate(channel.BaudRateHigh, 1, nChannelNo);
  if (!data || *data < *nominal) return logResult(trace, ERROR_CANFD_BAUDRATE_NOT_VALID);

  BOARD_CAN_FD_PARAM param;
  param.Used = channel.Used != 0;
  param.NominalBitRate = *nominal;
  param.DataBitRate = *data;
  param.ListenOnly = channel.ListenOnly != 0;
  param.Loopback = channel.Loopback != 0;
  param.WriteFrameRetransmit = channel.WriteFrameRetransmit == 1;
  param.Termination = channel.Termination;
  param.PhyLayer = channel.PhyLayer;
  param.SyncCounter = channel.SyncCounter;
  // The controller takes the segments as bytes: a value beyond one is
  // refused rather than cut.
  if (!canFdTiming(channel.BitTiming, param.NominalTiming) || !canFdTiming(channel.BitTimingHigh, param.DataTiming))
    return logResult(trace, ERROR_CANFD_BAUDRATE_NOT_VALID);
  param.TxSelfAcknowledge = channel.TxSelfAcknowledge == 1;
  return logResult(trace, proxy->setChannelProperty(nChannelNo, param));
}

int postUpdateChannelCANFD(int nBoardNo, int nChannelNo) {
  BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "postUpdateChannelCANFD", nBoardNo, nChannelNo);
  const std::shared_ptr<IfBoardCanProxy> proxy = backendsOf(nBoardNo).getCANBackendProxy();
  if (!proxy) return 0;
  return mergeErrorCode(0, logResult(trace, proxy->postUpdateChore(nChannelNo)));
}
