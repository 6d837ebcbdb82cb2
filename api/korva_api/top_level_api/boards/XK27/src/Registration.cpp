// Everything the XK27 family (the XK27R connector block) provides, under
// the names the board descriptions use: so far its TEDS access.
#include "StrategyRegistrar.h"
#include "TEDSHWAccess_XK27R.h"

namespace {

KORVA_REGISTER_STRATEGY(tedsHWAccess, "Teds_XK27R", teds::TEDSHWAccess_XK27R);

}  // namespace
