// Everything the BRESK family provides, under the names its board
// descriptions use: the TEDS access and the discrete channels of the I/O
// modules.
#include <memory>

#include "StrategyRegistrar.h"
#include "TEDSHWAccess_Bresk.h"
#include "UpdateDI_BRESK.h"

namespace {

KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_Bresk", teds::TEDSHWAccess_Bresk);

[[maybe_unused]] const bool kDiRegistered = paramupdatedi::registerUpdateDI(
    "DiUpdate_BRESK",
    []() -> std::shared_ptr<paramupdatedi::IfUpdateDI> { return std::make_shared<paramupdatedi::UpdateDI_BRESK>(); });

}  // namespace
