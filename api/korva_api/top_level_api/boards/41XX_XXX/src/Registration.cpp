// Everything the 41XX_XXX family provides, under the names its board
// descriptions use: the init functions of the 4130 LV boards and the AI
// channel updaters of the plain and the l1b variants, the TEDS access.
#include "ChannelUpdateAI_41xx_xxx.h"
#include "ChannelUpdateAI_41xx_xxx_l1b.h"
#include "InitFunctionRegistrar.h"
#include "InitKorva41xxLv.h"
#include "StrategyRegistrar.h"
#include "TEDSHWAccess_4130lv.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_4130LV", &initKorva_4130LV);
KORVA_REGISTER_INIT_FUNCTION("initKorva_4130LV_L1B", &initKorva_4130LV_L1B);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_41xx_xxx", paramupdateai::ChannelUpdateAI_41xx_xxx);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_41xx_xxx_l1b", paramupdateai::ChannelUpdateAI_41xx_xxx_l1b);
KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_4130", teds::TEDSHWAccess_4130lv);

}  // namespace
