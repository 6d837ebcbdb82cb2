// The start, stop and state of a board's acquisition, and the sample
// positions of its rings.
#include "AcqStartStop.h"

#include <atomic>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardAccess.h"
#include "BoardBackendAccess.h"
#include "BoardCanProxy.h"
#include "BoardIdentity.h"
#include "BoardRings.h"
#include "CommandResultLog.h"
#include "DevAccess.h"
#include "DmaConfig.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdate.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "signatures/CommandSignatures.h"
#include "signatures/SharedSignatures.h"

namespace {

using board_commands::kAllChannels;
using board_commands::loggedResult;

constexpr uint32_t kSampleCounterBar = 1;
constexpr uint32_t kSampleCounterOffset = 0x18;
// What the counter register reads as when the bus read behind it failed.
constexpr uint32_t kFailedCounterRead = 0xFFFFFFFFu;
constexpr int kStateRunning = 3;
constexpr int32_t kUnknownStateCode = 0xFFFF;

// The board checks of the start and the stop: 256 without boards, 768 for
// an index beyond them, 261 for a board that is not open.
int acqBoardCheck(int board) {
  if (int result = korva_dispatch::checkBoardIndex(board)) return result;
  return getBoardMgr().part<BoardIdentity>(board)->isBoardOpen() ? ERR_NONE : ERR_BOARD_NOT_OPEN;
}

std::atomic<std::uint64_t> g_runChanges[kBoardPropCount];

// Counts a start or a stop once as it begins and once as it ends.
class RunChange {
 public:
  explicit RunChange(int board) : count_(board >= 0 && board < kBoardPropCount ? &g_runChanges[board] : nullptr) {
    if (count_) count_->fetch_add(1);
  }
  RunChange(const RunChange&) = delete;
  RunChange& operator=(const RunChange&) = delete;
  ~RunChange() {
    if (count_) count_->fetch_add(1);
  }

 private:
  std::atomic<std::uint64_t>* count_;
};

void notifyCanOfStartStop(const BoardBackendAccess& board) {
  if (const std::shared_ptr<IfBoardCanProxy> can = board.getCANBackendProxy()) can->notifyAcquisitionStartStop();
}

}  // namespace

int CmdStartAcq(int nBoardNo, int nCommandId, int nVal) {
  korva_trace::CommandValueTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdStartAcq", nBoardNo, nCommandId,
                                       nVal);
  KORVA_TRACE_LOG(trace, LogFuncCalls, "Call");
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (int result = acqBoardCheck(nBoardNo)) return result;
  BoardIdentity& board = *getBoardMgr().part<BoardIdentity>(nBoardNo);
  BoardRings& rings = *getBoardMgr().part<BoardRings>(nBoardNo);
  const BoardBackendAccess& backends = *getBoardMgr().part<BoardBackendAccess>(nBoardNo);
  if (board.isAcqRunning()) return loggedResult(trace, ERR_DAQ_ALREADY_STARTED);
  const RunChange change(nBoardNo);

  rings.setBufferPosition(0, 0);
  rings.setBufferPosition(1, 0);
  notifyCanOfStartStop(backends);
  loggedResult(trace, korva_seams::SetCalData(nBoardNo, kAllChannels));

  const std::shared_ptr<korva::IfStartStopAcq> backend = backends.getStartStopAcq();
  if (!backend) return loggedResult(trace, ERR_INTERNAL_ERROR);
  // A host that asked for DMA rings starts once the acquisition ring is
  // built: the board would acquire with nowhere to put its scans. The
  // answer is the ring commands' for that ring.
  const BOARD_PROP* record = board.getRawBoard();
  if (record && record->AcqProp.syncDmaEnabled != 0 && !rings.isAcqBufferActive(0))
    return loggedResult(trace, ERROR_DMA_NOT_ASSIGNED);
  // The board driver's finish-stop closes the sync ring (its context
  // forgets the memory), so on the driver every start sets the rings up
  // again: the scans then fill an empty ring from its start, where the
  // read positions were just put.
  if (!g_simulatedMode && record && record->AcqProp.syncDmaEnabled == 1) {
    const std::shared_ptr<dma::IfDmaConfig> dma = backends.getDmaConfig();
    if (!dma) return loggedResult(trace, ERR_INTERNAL_ERROR);
    if (const int rings = dma->devInitDma(); rings > 0) return loggedResult(trace, rings);
  }
  const int started = loggedResult(trace, backend->startAcquisition(nBoardNo));
  if (started > 0) return started;
  board.setAcqRunning(true);

  // The device side has work only on the simulator (it starts the simulated
  // acquisition) and for rings that carry scans.
  if (rings.acquisitionUsesDevice()) {
    if (DevAcqStart(board.getDeviceHandle()) != ApiSuccess) {
      loggedResult(trace, ERR_DAQ_CANNOT_START);
      // The board itself started: stop it again, so the record does not
      // claim an acquisition that nobody can read and the next start works.
      loggedResult(trace, backend->stopAcquisition(nBoardNo));
      board.setAcqRunning(false);
      return ERR_DAQ_CANNOT_START;
    }
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "StartAcq executed");
  return started;
}

int CmdStopAcq(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "CmdStopAcq", nBoardNo);
  if (int result = acqBoardCheck(nBoardNo)) return result;
  BoardIdentity& board = *getBoardMgr().part<BoardIdentity>(nBoardNo);
  const BoardBackendAccess& backends = *getBoardMgr().part<BoardBackendAccess>(nBoardNo);
  if (!board.isAcqRunning()) return WARNING_DAQ_NOT_STARTED;
  const RunChange change(nBoardNo);

  const std::shared_ptr<korva::IfStartStopAcq> backend = backends.getStartStopAcq();
  if (!backend) {
    // Nothing can stop the board: the flag goes, or no start would ever
    // be accepted again.
    board.setAcqRunning(false);
    return loggedResult(trace, ERR_INTERNAL_ERROR);
  }
  const int stopped = loggedResult(trace, backend->stopAcquisition(nBoardNo));
  // A refused stop leaves the board marked running: it still acquires, and
  // the next stop asks the back end again.
  if (stopped > 0) return stopped;
  board.setAcqRunning(false);

  korva_seams::backgroundAcquisitionStopped(nBoardNo);
  notifyCanOfStartStop(backends);
  if (backends.getBackends()->getTEDSHWAccess()) korva_seams::clearTedsFoundSensors(nBoardNo);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "StopAcq executed");
  return ERR_NONE;
}

void stopAcquisitionBeforeClose(int nBoardNo) {
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return;
  const BOARD_PROP& record = g_boardProps[nBoardNo];
  if (!record.Opened || !record.AcqRunning) return;
  if (const int rc = CmdStopAcq(nBoardNo); rc != 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(rc));
}

int GetAcqState(int nBoardNo) {
  const std::shared_ptr<korva::IfStartStopAcq> backend =
      getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getStartStopAcq();
  if (!backend) return -1;
  const int state = backend->getAcqState(nBoardNo);
  return state == 0 || state == 1 || state == kStateRunning ? state : -1;
}

std::uint64_t acqRunChanges(int nBoardNo) {
  return nBoardNo >= 0 && nBoardNo < kBoardPropCount ? g_runChanges[nBoardNo].load() : 0;
}

int CmdGetAcqState(int nBoardNo, uint32_t /*nCommandId*/, int32_t* pValue) {
  if (!pValue) return ERR_PARAM_INVALID;
  const int state = GetAcqState(nBoardNo);
  *pValue = state < 0 ? kUnknownStateCode : state;
  return ERR_NONE;
}

int getSampleCountfromHW(int nBoardNo, int bs, uint32_t* count) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "getSampleCountfromHW", nBoardNo);
  if (GetAcqState(nBoardNo) != kStateRunning) {
    *count = 0;
    return WARNING_DAQ_NOT_STARTED;
  }
  uint32_t value = 0;
  if (bs == 0 || bs == 1) {
    if (getBoardMgr().part<BoardIdentity>(nBoardNo)->readRegister(kSampleCounterBar, kSampleCounterOffset, value) != 0)
      return ERR_INTERNAL_ERROR;
  }
  if (value == kFailedCounterRead)
    KORVA_TRACE_LOG(trace, LogOnError, "Fishy raw sample count :  uint32 scnt = 0x{:08X},", value);
  *count = value;
  return ERR_NONE;
}

int updateSampleCount(int nBoardNo, int bs, uint64_t* count) {
  korva_trace::SampleCount64Trace trace(getDevLogger(), 4, __FILE__, __LINE__, "updateSampleCount", nBoardNo, bs,
                                        count);
  BoardRings& board = *getBoardMgr().part<BoardRings>(nBoardNo);
  uint32_t raw = 0;
  const int result = getSampleCountfromHW(nBoardNo, bs, &raw);
  if (result == WARNING_DAQ_NOT_STARTED) {
    board.setBufferPosition(bs, 0);
    if (count) *count = 0;
    return ERR_NONE;
  }
  if (result > 0) return loggedResult(trace, result);

  // A failed read would carry the position to the top of its 32-bit window
  // and every later count would then count as wrapped: keep the position.
  const uint64_t position =
      raw == kFailedCounterRead
          ? board.getBufferPosition(bs)
          : board.raiseBufferPosition(bs, BoardRings::extendSampleCount(board.getBufferPosition(bs), raw));
  if (count) *count = position;
  return ERR_NONE;
}
