// The free-samples hook: the moment a consumer frees scans of a board's
// acquisition ring is the tick of the board's background acquisition.
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BackgroundAverage.h"
#include "BackgroundMeasurement.h"
#include "BackgroundMeasurementState.h"
#include "ErrorMerge.h"
#include "KorvaBoard.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "signatures/CommandSignatures.h"

namespace background {

int HandleFreeSamplesCallback(int boardno, std::int32_t samplestofree, bool lockHeld) {
  korva_trace::FreeSamplesCallbackTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "HandleFreeSamplesCallback",
                                              boardno, samplestofree);
  const std::shared_ptr<KorvaBoard> board = getBoardMgr().getBoard(boardno);
  BackgroundMeasurementState& state = board->getBackgroundMeasurementState();
  const auto consume = state.freeSamplesCallback();
  if (!consume) return ERR_NONE;

  void* const dataAcq = state.dataAcq();
  int result = korva_trace::logResult(trace, consume(static_cast<std::uint64_t>(std::int64_t{samplestofree}), dataAcq));

  // The callback may have ended the measurement; the averaging object is
  // asked all the same.
  if (dataAcq && isBackgroundAvgComplete(*static_cast<const AvgDataAcq_tag*>(dataAcq))) {
    if (const auto complete = state.completionCallback()) {
      const int completed = complete(state.completionContext(), 1, dataAcq, state.freeSamplesCallback(),
                                     state.abnormalTerminationCallback(), state.abnormalTerminationContext());
      result = mergeErrorCode(result, korva_trace::logResult(trace, completed));
    } else {
      result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
    }
  }

  if (!state.otherBoards().empty()) {
    if (allOtherBoardsFinished(state.otherBoards())) {
      state.clearOtherBoards();
    } else {
      result = mergeErrorCode(result, korva_trace::logResult(trace, pumpOtherBoards(state.otherBoards(), lockHeld)));
    }
  }
  return result;
}

}  // namespace background
