// The TEDS hardware access of the 52xx LV ACC boards.
#include "TEDSHWAccess_52xx_LV_ACC.h"

#include <memory>
#include <optional>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardProp.h"
#include "DeviceUpdater52xxLvAcc.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "LvAccRecord.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "WaitClock.h"
#include "signatures/UpdaterSignatures.h"

namespace teds {
namespace {

using paramupdateai::kInputIEPETEDSScan;
using paramupdateai::kModeIEPE;

// Number of AI channels accepted here, and also the layout argument of the mux lookup, so both
// follow this one value.
constexpr int kLayout = 6;

// Looked up afresh on each call. Null when the board has no backends, so callers test the result
// before they use it.
std::shared_ptr<paramupdateai::IfChannelUpdate> aiUpdater(std::uint32_t board) {
  const std::shared_ptr<KorvaBoardBackends> backends =
      getBoardMgr().part<BoardBackendAccess>(static_cast<int>(board))->getBackends();
  return backends ? backends->getChannelUpdateAI() : nullptr;
}

// Range check and mux lookup in one. With a value returned, board and channel may index
// g_boardProps; channel 5 passes, channel 6 gives nullopt. The parameters are unsigned, so a
// negative number converted by a caller turns into a huge one and is refused too.
std::optional<device_update::MuxSelection> selectionOf(std::uint32_t board, std::uint32_t channel) {
  if (board >= static_cast<std::uint32_t>(kBoardPropCount) || channel >= static_cast<std::uint32_t>(kLayout))
    return std::nullopt;
  return lv_acc_52xx::getChannelMuxSelection(kLayout, static_cast<int>(channel));
}

}  // namespace

// Opens the path to the channel's TEDS port. A channel in IEPE mode is first put into the scan
// input type through the AI updater; other modes go straight to the mux. The object remembers one
// switched channel, so restoreHardware must follow for the same board and channel before another
// is prepared.
int TEDSHWAccess_52xx_LV_ACC::prepareHardware(std::uint32_t board, std::uint32_t channel) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_52xx_LV_ACC::prepareHardware", static_cast<int>(board),
                                       static_cast<int>(channel));
  const std::optional<device_update::MuxSelection> selection = selectionOf(board, channel);
  if (!selection) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  // A reference, because updateChannel receives just the channel number: the scan type reaches it
  // through this shared record.
  BOARD_AI_CHANNEL_PROP& record = g_boardProps[board].AiChnProp[channel];
  m_iepeSwitched = paramupdateai::modeOf(record) == kModeIEPE;
  if (m_iepeSwitched) {
    // The whole code is kept, not the low 16 bits that inputTypeOf returns, so the upper bits come
    // back as well.
    m_savedInputType = static_cast<std::int32_t>(record.InputType);
    record.InputType = kInputIEPETEDSScan;
    const std::shared_ptr<paramupdateai::IfChannelUpdate> updater = aiUpdater(board);
    if (!updater) {
      // Nothing has reached the hardware yet, so putting the record and the members back undoes
      // the switch completely.
      record.InputType = static_cast<std::uint32_t>(m_savedInputType);
      m_iepeSwitched = false;
      m_savedInputType = -1;
      return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
    }
    const int updated = korva_trace::logResult(trace, updater->updateChannel(static_cast<int>(channel)));
    // The flag and the saved type stay set on this exit, so a later restoreHardware still switches
    // the channel back.
    if (updated > 0) return updated;
    korva::waitClock().sleepMs(kSettleMs);
  } else {
    m_savedInputType = -1;
  }
  const int selected =
      korva_trace::logResult(trace, i2c_generic::PCA9546::selectChannel(static_cast<int>(board), selection->muxAddress,
                                                                        static_cast<std::uint32_t>(selection->busWord),
                                                                        selection->muxChannel));
  // The channel would stay in its scan state, without its current source,
  // when the port could not be reached.
  if (selected > 0 && m_iepeSwitched) switchBack(board, channel);
  // The caller gets the mux error; the result of switching back is not reported.
  return selected;
}

int TEDSHWAccess_52xx_LV_ACC::restoreHardware(std::uint32_t board, std::uint32_t channel) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_52xx_LV_ACC::restoreHardware", static_cast<int>(board),
                                       static_cast<int>(channel));
  const std::optional<device_update::MuxSelection> selection = selectionOf(board, channel);
  if (!selection) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  if (m_iepeSwitched) return korva_trace::logResult(trace, switchBack(board, channel));
  return korva_trace::logResult(trace,
                                i2c_generic::PCA9546::deselectChannels(static_cast<int>(board), selection->muxAddress,
                                                                       static_cast<std::uint32_t>(selection->busWord)));
}

// Expects m_iepeSwitched to be set, as m_savedInputType is -1 otherwise. Without an updater it
// returns before touching anything, so the saved type survives for another try.
int TEDSHWAccess_52xx_LV_ACC::switchBack(std::uint32_t board, std::uint32_t channel) {
  const std::shared_ptr<paramupdateai::IfChannelUpdate> updater = aiUpdater(board);
  if (!updater) return ERR_INTERNAL_ERROR;
  g_boardProps[board].AiChnProp[channel].InputType = static_cast<std::uint32_t>(m_savedInputType);
  // Cleared before the update runs, so even if that fails, the next restoreHardware takes the
  // deselect path.
  m_iepeSwitched = false;
  m_savedInputType = -1;
  return updater->updateChannel(static_cast<int>(channel));
}

// An invalid board or channel yields 0, an empty mask, not an error code.
std::int32_t TEDSHWAccess_52xx_LV_ACC::getI2CBusMask(std::uint32_t board, std::uint32_t channel) {
  const std::optional<device_update::MuxSelection> selection = selectionOf(board, channel);
  return selection ? selection->busWord : 0;
}

}  // namespace teds
