// Which module serves which part of the internal table, and the hooks that
// tie the shared helpers to the driver's state. A module that implements
// exports offers `installXxx(InternalApi&)`; it is called here once, on the
// table's first use.
#include "KorvaConfig.h"
#include "SharedHelpers.h"
#include "internal_api.h"
#include "korva_main/KorvaMain.h"

namespace korva_api {

void installServices(InternalApi& /*api*/) {
  // Simulation-aware waits read the driver's mode and the "sleeps/skip"
  // setting.
  shared_helper_hooks::installSimulatedModeHook([] { return g_simulatedMode.load(); });
  shared_helper_hooks::installSleepSkipConfigHook([] { return KorvaConfig::getInstance().isTrue("sleeps/skip"); });
  // Numeric dispatch, the string router, the XML documents, CAN and
  // DMA-UART install their entries here as they land; until then the
  // entries answer ERR_FUNCTION_NOT_IMPLEMENTED.
}

}  // namespace korva_api
