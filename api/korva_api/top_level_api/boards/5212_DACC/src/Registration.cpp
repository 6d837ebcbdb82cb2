// Everything the 5212_DACC family provides, under the names its board
// descriptions use: the init function, the AI channel updater and the
// analog-reference updater and the TEDS access of the 5212 dACC boards.
#include "ARefUpdater_DAcc.h"
#include "ChannelUpdateAI_5212_dACC.h"
#include "InitFunctionRegistrar.h"
#include "InitKorva5212dAcc.h"
#include "StrategyRegistrar.h"
#include "TEDSHWAccess_5212dacc.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_5212dACC", &initKorva_5212dACC);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_5212_DACC", paramupdateai::ChannelUpdateAI_5212_dACC);
KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_5212_DACC", teds::TEDSHWAccess_5212dacc);

// A new reference updater for every update.
[[maybe_unused]] const bool kARefRegistered = param_update_a_ref::registerARefUpdater(
    "ARefUpdate_DACC", []() -> std::shared_ptr<param_update_a_ref::IfUpdateARef> {
      return std::make_shared<param_update_a_ref::KorvaDAcc>();
    });

}  // namespace
