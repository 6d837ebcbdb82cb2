// Everything the BRESK family provides, under the names its board
// descriptions use: the bring-up, the AI channel updater with its
// common-mode trim, the ADC enable, the analog reference, the TEDS access,
// the discrete channels and outputs, and the CAN termination of the I/O
// modules.
#include <memory>

#include "BreskModuleStrategies.h"
#include "ChannelUpdateAI_BRESK.h"
#include "InitFunctionRegistrar.h"
#include "InitQuelta.h"
#include "ParamUpdateDi.h"
#include "StrategyRegistrar.h"
#include "TEDSHWAccess_Bresk.h"
#include "TrimCommands.h"
#include "UpdateDI_BRESK.h"

namespace {

// Archetype 18, KBT_QUELTA.
constexpr int kArchetypeQuelta = 18;

KORVA_REGISTER_INIT_FUNCTION("initQuelta", &initQuelta);
KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_Bresk", teds::TEDSHWAccess_Bresk);
KORVA_REGISTER_STRATEGY(channelUpdateAI, "AiUpdate_BRESK", paramupdateai::ChannelUpdateAI_BRESK);
KORVA_REGISTER_STRATEGY(updateAdcEn, "UpdateAdcEnBreskUpdater", paramupdateai::UpdateAdcEnBreskUpdater);

// The trim command builds an updater of its own for the one call.
[[maybe_unused]] const bool kResCmrRegistered =
    registerTrimStrategy(TrimKind::ResCmr, "ResCmrUpdate_BRESK", [](int board, int channel) {
      return paramupdateai::ChannelUpdateAI_BRESK(board).updateDividerCompResCMR(channel);
    });

[[maybe_unused]] const bool kARefRegistered = param_update_a_ref::registerARefUpdater(
    "ARefUpdate_BRESK", []() -> std::shared_ptr<param_update_a_ref::IfUpdateARef> {
      return std::make_shared<param_update_a_ref::UpdateARef_BRESK>();
    });

[[maybe_unused]] const bool kDiRegistered = paramupdatedi::registerUpdateDI(
    "DiUpdate_BRESK",
    []() -> std::shared_ptr<paramupdatedi::IfUpdateDI> { return std::make_shared<paramupdatedi::UpdateDI_BRESK>(); });

[[maybe_unused]] const bool kDiscretRegistered =
    discret::registerDiscretAccess(kArchetypeQuelta, [](int board) -> std::shared_ptr<discret::IfDiscretAccess> {
      return std::make_shared<discret::DiscretBresk>(board);
    });

[[maybe_unused]] const bool kCanRegistered = param_update_can::registerUpdateCan(
    kArchetypeQuelta,
    []() -> std::shared_ptr<param_update_can::IfUpdateCan> { return std::make_shared<param_update_can::Bresk52XX>(); });

}  // namespace
