// Everything the 43XX_MULTI family provides, under the names its board
// descriptions use: the bring-up step and the AI channel updater.
#include "BoardInit43xxMulti.h"
#include "ChannelUpdateAI_HighSpeed_Multi.h"
#include "InitFunctionRegistrar.h"
#include "StrategyRegistrar.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_43xx_Multi", &initKorva_43xx_Multi);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_43xx_MULTI", paramupdateai::ChannelUpdateAI_HighSpeed_Multi);

}  // namespace
