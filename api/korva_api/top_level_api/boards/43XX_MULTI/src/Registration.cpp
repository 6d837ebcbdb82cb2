// Everything the 43XX_MULTI family provides, under the names its board
// descriptions use: the bring-up step, the AI channel updater, the analog
// reference, the counter inputs and the CAN termination.
#include <memory>

#include "BoardInit43xxMulti.h"
#include "BoardUpdaters43xxMulti.h"
#include "ChannelUpdateAI_HighSpeed_Multi.h"
#include "InitFunctionRegistrar.h"
#include "StrategyRegistrar.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_43xx_Multi", &initKorva_43xx_Multi);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_43xx_MULTI", paramupdateai::ChannelUpdateAI_HighSpeed_Multi);
KORVA_REGISTER_STRATEGY(channelUpdateCnt, "CntUpdate_43xx_MULTI", param_update_cnt::ChannelUpdateCntHSMulti);

[[maybe_unused]] const bool kARefRegistered = param_update_a_ref::registerARefUpdater(
    "ARefUpdate_43xx_MULTI", []() -> std::shared_ptr<param_update_a_ref::IfUpdateARef> {
      return std::make_shared<param_update_a_ref::KorvaHSMulti>();
    });

// The termination updater of the archetype KBT_43XX_MULTI (3).
[[maybe_unused]] const bool kCanRegistered =
    param_update_can::registerUpdateCan(3, []() -> std::shared_ptr<param_update_can::IfUpdateCan> {
      return std::make_shared<param_update_can::KorvaHighSpeedMulti>();
    });

}  // namespace
