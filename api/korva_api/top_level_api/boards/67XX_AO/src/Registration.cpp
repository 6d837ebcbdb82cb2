// Everything the 67XX_AO family provides, under the names its board
// descriptions use: the bring-up and the channel updater, which serves the
// AI channel, AO pattern and AO constant-value slots with an instance each,
// and the stream-data enable.
#include "ChannelUpdateAI_67xx_AO.h"
#include "InitFunctionRegistrar.h"
#include "InitKorva67xxAo.h"
#include "StrategyRegistrar.h"
#include "UpdateStreamDataEn67xxAo.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_67xx_AO", &initKorva_67xx_AO);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_67xx_AO", paramupdateai::ChannelUpdateAI_67xx_AO);
KORVA_REGISTER_STRATEGY(updateAOPattern, "AiUpdate_67xx_AO", paramupdateai::ChannelUpdateAI_67xx_AO);
KORVA_REGISTER_STRATEGY(updateAoConstValue, "AiUpdate_67xx_AO", paramupdateai::ChannelUpdateAI_67xx_AO);
KORVA_REGISTER_STRATEGY(updateStreamDataEn, "StreamDataEn_67xx_AO", paramupdateai::UpdateStreamDataEn_67xx_AO_Reg);

}  // namespace
