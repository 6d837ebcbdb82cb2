// Everything the 5212_MULTI family provides, under the names its board
// descriptions use: the init functions of the standard and S1 variants and
// the identification LED, the AI channel updaters and the TEDS access; by
// its archetype (7)
// the CAN termination.
#include <memory>

#include "BoardInit5212Multi.h"
#include "ChannelUpdateAI_5212_MULTI.h"
#include "IdLed.h"
#include "IdLedMulti5212.h"
#include "InitFunctionRegistrar.h"
#include "StrategyRegistrar.h"
#include "TEDSHWAccess_5212multi.h"
#include "UpdateCan5212Multi.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_5212MULTI", &initKorva_5212MULTI);
KORVA_REGISTER_INIT_FUNCTION("initKorva_5212MULTI_A", &initKorva_5212MULTI_A);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_MULTI_STD", paramupdateai::ChannelUpdateAI_5212_MULTI_STD);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_MULTI_S1", paramupdateai::ChannelUpdateAI_5212_MULTI_S1);
KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_5212_MULTI", teds::TEDSHWAccess_5212multi);

[[maybe_unused]] const bool kIdLedRegistered =
    idled_board::registerIDLEDUpdate("IdLed_5212_MULTI", [](int) -> std::shared_ptr<idled_board::IfIDLEDUpdate> {
      return std::make_shared<idled_board::IDLEDUpdate_MULTI5212>();
    });

constexpr int kArchetype5212Multi = 7;
[[maybe_unused]] const bool kTerminationRegistered =
    param_update_can::registerUpdateCan(kArchetype5212Multi, []() -> std::shared_ptr<param_update_can::IfUpdateCan> {
      return std::make_shared<param_update_can::Korva5212Multi>();
    });

}  // namespace
