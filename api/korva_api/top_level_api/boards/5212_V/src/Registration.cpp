// Everything the 5212_V family provides, under the names its board
// descriptions use: the AI channel updater (the board's bring-up is the
// library's minimal one).
#include "ChannelUpdateAI_5212_V.h"
#include "StrategyRegistrar.h"

namespace {

KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_5212_V", paramupdateai::ChannelUpdateAI_5212_V);

}  // namespace
