// Everything the 43XX_MULTI family provides, under the names its board
// descriptions use: the bring-up step, the AI channel updater, the analog
// reference, the counter inputs, the trims, the TEDS access, the
// calibration access and the CAN termination.
#include <memory>

#include "BoardInit43xxMulti.h"
#include "BoardUpdaters43xxMulti.h"
#include "CalAccess_HighSpeedMulti.h"
#include "ChannelUpdateAI_HighSpeed_Multi.h"
#include "ErrorMerge.h"
#include "InitFunctionRegistrar.h"
#include "StrategyRegistrar.h"
#include "TEDSHWAccess_hsmulti.h"
#include "TrimCommands.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_43xx_Multi", &initKorva_43xx_Multi);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_43xx_MULTI", paramupdateai::ChannelUpdateAI_HighSpeed_Multi);
KORVA_REGISTER_STRATEGY(calAccess, "Cal_43XX_MULTI", cal::CalAccess_HighSpeedMulti);
KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_43XX_MULTI", teds::TEDSHWAccess_hsmulti);
KORVA_REGISTER_STRATEGY(channelUpdateCnt, "CntUpdate_43xx_MULTI", param_update_cnt::ChannelUpdateCntHSMulti);

[[maybe_unused]] const bool kARefRegistered = param_update_a_ref::registerARefUpdater(
    "ARefUpdate_43xx_MULTI", []() -> std::shared_ptr<param_update_a_ref::IfUpdateARef> {
      return std::make_shared<param_update_a_ref::KorvaHSMulti>();
    });

// The trims: 0x0430 the gain and then the divider resistor, 0x0431 the
// divider capacitors.
[[maybe_unused]] const bool kResCmrRegistered =
    registerTrimStrategy(TrimKind::ResCmr, "ResCmrUpdate_43xx_MULTI", [](int board, int channel) {
      paramupdateai::ChannelUpdateAI_HighSpeed_Multi updater(board);
      const int gain = updater.updateGainCompResCMR(channel);
      return mergeErrorCode(mergeErrorCode(0, gain), updater.updateDividerCompResCMR(channel));
    });
[[maybe_unused]] const bool kCTrimmRegistered =
    registerTrimStrategy(TrimKind::CTrimm, "CtrimmUpdate_43xx_MULTI_Hf_Tune", [](int board, int channel) {
      paramupdateai::ChannelUpdateAI_HighSpeed_Multi updater(board);
      return updater.updateDividerCompCapCMR(channel);
    });

// The termination updater of the archetype KBT_43XX_MULTI (3).
[[maybe_unused]] const bool kCanRegistered =
    param_update_can::registerUpdateCan(3, []() -> std::shared_ptr<param_update_can::IfUpdateCan> {
      return std::make_shared<param_update_can::KorvaHighSpeedMulti>();
    });

}  // namespace
