// Everything the BRESK family provides, under the names its board
// descriptions use: so far the TEDS access of the I/O modules.
#include "StrategyRegistrar.h"
#include "TEDSHWAccess_Bresk.h"

namespace {

KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_Bresk", teds::TEDSHWAccess_Bresk);

}  // namespace
