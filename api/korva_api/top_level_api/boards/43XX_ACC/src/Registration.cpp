// Everything the 43XX_ACC family provides, under the names its board
// descriptions use: the init functions of the 4326 dACC and the 43xx ACC
// boards, the AI channel updater and the discrete inputs of the 43xx ACC.
#include <memory>

#include "BoardInit43xxAcc.h"
#include "ChannelUpdateAI_43XX_ACC.h"
#include "InitFunctionRegistrar.h"
#include "InitKorva4326dAcc.h"
#include "StrategyRegistrar.h"
#include "UpdateDI43xxAcc.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_4326dACC", &initKorva_4326dACC);
KORVA_REGISTER_INIT_FUNCTION("initKorva_43xx_ACC", &initKorva_43xx_ACC);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_43xx_ACC", paramupdateai::ChannelUpdateAI_43XX_ACC);

[[maybe_unused]] const bool kDiRegistered =
    paramupdatedi::registerUpdateDI("DiUpdate_43xx_ACC", []() -> std::shared_ptr<paramupdatedi::IfUpdateDI> {
      return std::make_shared<paramupdatedi::UpdateDI_43xx_ACC>();
    });

}  // namespace
