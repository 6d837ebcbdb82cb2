// The measurement loop of a board, the draining of the other boards of its
// run and the abnormal end of a board's measurement.
#include "BackgroundMeasurement.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BackgroundMeasurementState.h"
#include "CommandCodes.h"
#include "ErrorMerge.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "NumericDispatch.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "signatures/ApiEntrySignatures.h"
#include "signatures/SharedSignatures.h"

namespace background {
namespace {

constexpr std::uint32_t kPollPauseMs = 33;
constexpr std::int64_t kNoDataTimeoutNs = 2'000'000'000;

BackgroundMeasurementState& stateOf(int board) {
  return getBoardMgr().getBoard(board)->getBackgroundMeasurementState();
}

bool anyBoardActive(const std::vector<std::int32_t>& boards) { return !allOtherBoardsFinished(boards); }

}  // namespace

int acquisitionStopped(int nBoardNo) {
  if (getBoardMgr().getBoard(nBoardNo)->getBackgroundMeasurementState().freeSamplesCallback())
    BackGroundAcquisitionError(nBoardNo, WARNING_BACKGROUNDACQ_DAQ_STOP);
  return 0;
}

int BackGroundAcquisitionError(int nBoardNo, int nErrorCode) {
  korva_trace::BackgroundAcqErrorTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "BackGroundAcquisitionError",
                                             nBoardNo, nErrorCode);
  // An index outside the found boards gets an empty board of its own, with
  // nothing registered.
  const std::shared_ptr<KorvaBoard> board = getBoardMgr().getBoard(nBoardNo);
  BackgroundMeasurementState& state = board->getBackgroundMeasurementState();
  if (state.freeSamplesCallback()) {
    state.setLastError(nErrorCode);
    state.setFreeSamplesCallback(nullptr);
    state.setCompletion(nullptr, nullptr);
    state.setDrainFailureTermination(nullptr);
  }
  // Taken off the record before the call, so that a callback which ends the
  // measurement again, or registers a new one, is not undone here.
  if (const auto terminated = state.abnormalTerminationCallback()) {
    void* context = state.abnormalTerminationContext();
    state.setAbnormalTermination(nullptr, nullptr);
    terminated(context, nBoardNo, nErrorCode);
  }
  return ERR_NONE;
}

bool allOtherBoardsFinished(const std::vector<std::int32_t>& vOtherBoards) {
  for (const std::int32_t board : vOtherBoards)
    if (stateOf(board).freeSamplesCallback()) return false;
  return true;
}

bool isBackgroundMeasurementRegistered(int board) {
  // Asked on every free of a host's read loop: the board is borrowed.
  BoardFacetAccess* facets = getBoardMgr().foundPart<BoardFacetAccess>(board);
  return facets && facets->getBackgroundMeasurementState().isRegistered();
}

int pumpOtherBoards(const std::vector<std::int32_t>& vOtherBoards, bool lockHeld) {
  korva_trace::PumpOtherBoardsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "pumpOtherBoards", vOtherBoards);
  if (vOtherBoards.empty()) return ERR_NONE;
  // The hooks of the listed boards may change the list while it is walked.
  const std::vector<std::int32_t> boards = vOtherBoards;
  int result = ERR_NONE;
  for (const std::int32_t board : boards) {
    std::int32_t available = 0;
    const int queried =
        korva_trace::logResult(trace, InternalGetParam_i32(board, CMD_BUFFER_AVAIL_NO_SAMPLE, &available));
    result = mergeErrorCode(result, queried);
    if (queried != ERR_NONE) continue;
    const int freed =
        korva_trace::logResult(trace, InternalSetParam_i32(board, CMD_BUFFER_FREE_NO_SAMPLE, available, lockHeld));
    result = mergeErrorCode(result, freed);
  }
  return result;
}

int PerformDataAcq(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "PerformDataAcq", nBoardNo);
  std::vector<std::int32_t> pollList = stateOf(nBoardNo).otherBoards();
  pollList.push_back(nBoardNo);

  korva::IfWaitClock& clock = korva::waitClock();
  std::int64_t deadline = clock.nowNs() + kNoDataTimeoutNs;
  int failure = ERR_NONE;
  while (failure == ERR_NONE) {
    if (!anyBoardActive(pollList)) return ERR_NONE;
    clock.sleepMs(kPollPauseMs);

    std::int32_t available = 0;
    failure = korva_trace::logResult(trace, InternalGetParam_i32(nBoardNo, CMD_BUFFER_AVAIL_NO_SAMPLE, &available));
    if (failure != ERR_NONE) break;
    // A count below 0 is no count of scans: nothing to free.
    if (available <= 0) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, "No Samples There: Bd: {}", nBoardNo);
      if (clock.nowNs() >= deadline) failure = ERR_BUFFER_NO_AVAIL_DATA;
      continue;
    }
    deadline = clock.nowNs() + kNoDataTimeoutNs;
    // The caller's thread runs the measurement under the API lock: the
    // free runs the hook, which feeds the consumer and the other boards.
    failure = korva_trace::logResult(trace, InternalSetParam_i32(nBoardNo, CMD_BUFFER_FREE_NO_SAMPLE, available, true));
  }
  // Taken before the measurement ends: only the termination of the
  // measurement that was drained runs, never another kind's.
  const auto terminate = stateOf(nBoardNo).drainFailureTermination();
  BackGroundAcquisitionError(nBoardNo, failure);
  if (terminate) terminate(nBoardNo, false);
  return ERR_NONE;
}

}  // namespace background
