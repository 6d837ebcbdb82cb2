// The network nodes' start/stop back end: which routes its start writes
// depends on the operation mode, the external trigger and the timing mode
// the board's timing updater reports.
#include <cstdint>

#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardProp.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "StartStopAcq.h"
#include "StartStopRouteCodes.h"

namespace korva {
namespace {

constexpr StartStopVariant kBresk{"korva::StartStopAcqBresk::startAcquisition",
                                  "korva::StartStopAcqBresk::stopAcquisition",
                                  "korva::StartStopAcqBresk::getAcqState",
                                  /*prepareStopLate=*/true,
                                  /*forcedStartOnlyWhenEnabled=*/true,
                                  /*clearOnlyWhenEnabled=*/true,
                                  /*idleReadings=*/99};

constexpr std::uint32_t kStartRouteWaitMs = 50;

// A board without timing updater has no timing mode.
bool inTimingMode(int board) {
  const auto backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  const auto updater = backends ? backends->getUpdateTiming() : nullptr;
  if (!updater) {
    KORVA_LOG(LogOnWarning, "board {}: no timing updater, the start takes the board as not in timing mode", board);
    return false;
  }
  return updater->isBoardInTimingMode(board);
}

}  // namespace

StartStopAcqBresk::StartStopAcqBresk() : StartStopAcqSequence(kBresk) {}

StartStopAcqSequence::StartPlan StartStopAcqBresk::planStart(int board, const BOARD_PROP& record) {
  const bool timing = inTimingMode(board);
  const bool master = record.AcqProp.OperationMode == kOperationModeMaster;
  const bool noTrigger = record.AcqProp.ExtTrigger == kExtTriggerFalse;
  StartPlan plan;
  plan.writeSyncRoute =
      (master && !timing) || (!timing && noTrigger) || (timing && record.SigRouting.AcqSync.Source != kSourcePps);
  plan.writeStartRoute = (!timing && noTrigger) || (timing && record.SigRouting.AcqStart.Source != kSourcePps);
  plan.waitMs = kStartRouteWaitMs;
  return plan;
}

}  // namespace korva
