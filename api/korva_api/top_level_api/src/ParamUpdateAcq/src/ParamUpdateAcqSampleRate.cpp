// The sample rate and the clock path of a board, and the AI channel
// settings that follow the rate.
#include <algorithm>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateAcq.h"
#include "TraceResultLog.h"
#include "signatures/ClockingSignatures.h"
#include "signatures/UpdaterSignatures.h"

int calculateActualSamplingRate(int board_no, float wanted_sampling_rate, double& actual) {
  korva_trace::BoardWantedSamplingRateTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "calculateActualSamplingRate",
                                                  board_no, wanted_sampling_rate);
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board_no)->getBackends();
  const std::shared_ptr<acq_clk::IfAcqClk> path = backends ? backends->getAcqClkPath() : nullptr;
  if (!path) return ERR_INTERNAL_ERROR;
  return path->calculateSamplingRate(wanted_sampling_rate, &actual);
}

int updateClockPath(int board_no) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "updateClockPath", board_no);
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board_no)->getRawBoard();
  if (!record) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board_no)->getBackends();
  const std::uint32_t channels = std::min<std::uint32_t>(record->FeatureInfo.Board.MaxChannelCountAI, 32);
  const std::shared_ptr<paramupdateai::IfChannelUpdate> updater = backends ? backends->getChannelUpdateAI() : nullptr;
  // Channels that no updater follows would keep filters of the old rate.
  if (channels != 0 && !updater) return korva_trace::logResult(trace, ERR_BOARD_TYPE_NOT_VALID);

  int result = ERR_NONE;
  if (const std::shared_ptr<acq_clk::IfAcqClk> path = backends ? backends->getAcqClkPath() : nullptr) {
    const int programmed = korva_trace::logResult(trace, path->updateClockPath());
    if (programmed > 0) return programmed;
    result = programmed;
  }
  for (std::uint32_t i = 0; i < channels; ++i) {
    const int channel = static_cast<int>(i);
    if (record->AiChnProp[i].Used == 1)
      result = mergeErrorCode(result, korva_trace::logResult(trace, updater->updateDigitalFilters(channel)));
    result = mergeErrorCode(result, korva_trace::logResult(trace, updater->updateDataPathDependencies(channel)));
  }
  return result;
}
