// The TEDS hardware access of the 43XX_MULTI boards.
#include "TEDSHWAccess_hsmulti.h"

#include <memory>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardProp.h"
#include "HsMultiCodes.h"
#include "HsMultiRoutes.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "signatures/UpdaterSignatures.h"

namespace teds {
namespace {

using namespace paramupdateai::hs_multi_codes;

constexpr std::uint32_t kSettleMs = 20;

std::shared_ptr<paramupdateai::IfChannelUpdate> aiUpdater(std::uint32_t board) {
  const std::shared_ptr<KorvaBoardBackends> backends =
      getBoardMgr().part<BoardBackendAccess>(static_cast<int>(board))->getBackends();
  return backends ? backends->getChannelUpdateAI() : nullptr;
}

}  // namespace

int TEDSHWAccess_hsmulti::prepareHardware(std::uint32_t board, std::uint32_t channel) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_hsmulti::prepareHardware", static_cast<int>(board),
                                       static_cast<int>(channel));
  const bool eight = hs_multi::isEightChannelBoard(static_cast<int>(board));
  if (board >= static_cast<std::uint32_t>(kBoardPropCount) || !hs_multi::hasRoute(eight, static_cast<int>(channel)))
    return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  BOARD_AI_CHANNEL_PROP& record = g_boardProps[board].AiChnProp[channel];
  restore_ = modeOf(record) == kIepe;
  if (restore_) {
    savedInputType_ = static_cast<std::int32_t>(record.InputType);
    record.InputType = (record.InputType & ~0xFFFFu) | kIepeTedsScan;
    const std::shared_ptr<paramupdateai::IfChannelUpdate> updater = aiUpdater(board);
    if (!updater) {
      record.InputType = static_cast<std::uint32_t>(savedInputType_);
      restore_ = false;
      savedInputType_ = -1;
      return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    }
    const int updated = korva_trace::logResult(trace, updater->updateChannel(static_cast<int>(channel)));
    if (updated > 0) return updated;
    korva::waitClock().sleepMs(kSettleMs);
  } else {
    savedInputType_ = -1;
  }
  const hs_multi::ChannelRoute route = hs_multi::getChannelRoute(eight, static_cast<int>(channel));
  return korva_trace::logResult(
      trace, i2c_generic::PCA9546::selectChannel(static_cast<int>(board), route.address, route.busMask,
                                                 static_cast<int>(route.port)));
}

int TEDSHWAccess_hsmulti::restoreHardware(std::uint32_t board, std::uint32_t channel) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_hsmulti::restoreHardware", static_cast<int>(board),
                                       static_cast<int>(channel));
  if (!restore_) return 0;
  const std::shared_ptr<paramupdateai::IfChannelUpdate> updater = aiUpdater(board);
  if (!updater || board >= static_cast<std::uint32_t>(kBoardPropCount) || channel >= 32u)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  g_boardProps[board].AiChnProp[channel].InputType = static_cast<std::uint32_t>(savedInputType_);
  const int result = korva_trace::logResult(trace, updater->updateChannel(static_cast<int>(channel)));
  restore_ = false;
  savedInputType_ = -1;
  return result;
}

std::int32_t TEDSHWAccess_hsmulti::getI2CBusMask(std::uint32_t board, std::uint32_t channel) {
  const bool eight = hs_multi::isEightChannelBoard(static_cast<int>(board));
  return static_cast<std::int32_t>(hs_multi::getChannelRoute(eight, static_cast<int>(channel)).busMask);
}

}  // namespace teds
