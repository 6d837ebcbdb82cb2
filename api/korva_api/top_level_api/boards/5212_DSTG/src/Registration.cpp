// Everything the 5212_DSTG family provides, under the names its board
// descriptions use: the init function, the AI channel updater and the
// analog-reference updater and the TEDS access of the 5212 dSTG boards.
#include "ARefUpdater_DStg.h"
#include "ChannelUpdateAI_5212_dSTG.h"
#include "InitFunctionRegistrar.h"
#include "InitKorva5212dStg.h"
#include "StrategyRegistrar.h"
#include "TEDSHWAccess_5212dstg.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_5212dSTG", &initKorva_5212dSTG);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_5212_DSTG", paramupdateai::ChannelUpdateAI_5212_dSTG);
KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_5212_DSTG", teds::TEDSHWAccess_5212dstg);

// A new reference updater for every update.
[[maybe_unused]] const bool kARefRegistered = param_update_a_ref::registerARefUpdater(
    "ARefUpdate_DSTG", []() -> std::shared_ptr<param_update_a_ref::IfUpdateARef> {
      return std::make_shared<param_update_a_ref::KorvaDStg>();
    });

}  // namespace
