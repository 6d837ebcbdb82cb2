// Acquisition clocking, timing and scan layout: the timing updaters by
// their description names and what the numeric switch and the simulator
// ask of them, the clock paths, the clock synthesiser, the acquisition
// paths, the simulator's scan layouts and the signal routing.
#include <cstdint>
#include <string>

#include "AcqClkLegacy.h"
#include "AcqClkPaths.h"
#include "AcqPaths.h"
#include "ApiErrorCodes.h"
#include "BackendOf.h"
#include "PllAccess.h"
#include "SignalRouting.h"
#include "SyncOutBackend.h"
#include "UpdateTiming.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireTimingUpdaters() {
  namespace s = korva_seams;
  param_update_timing::registerUpdateTimingBackends();
  sync_out::registerSyncOutBackends();
  s::timingUpdaterMcuByte.fill([](param_update_timing::IfUpdateTiming& updater, int board, uint32_t address,
                                  uint8_t* byte) { return updater.readMcuByte(board, address, byte); });
  s::ptp4lConfigText.fill([](const param_update_timing::IfUpdateTiming& updater, std::string& text) {
    text = updater.getPtp4lConfig();
    return 0;
  });
  // A board without timing updater is in no timing mode.
  s::isBoardInTimingMode.fill([](int board, bool& flag) {
    flag = false;
    if (board < 0 || board >= kBoardPropCount) return ERR_INVALID_BOARD_NO;
    const auto updater = backendOf(board, &KorvaBoardBackends::getUpdateTiming);
    flag = updater && updater->isBoardInTimingMode(board);
    return ERR_NONE;
  });
}

// The clock-path back ends of the update engine's clock path.
void wireClockPaths() { acq_clk::registerAcqClkBackends(); }

// The clock synthesiser slot of the board back ends and the acquisition
// paths.
void wireClockingAndScanLayout() {
  pll::registerPllBackends();
  acq_clk::registerLegacyAcqClkBackends();
  acq_path::registerAcqPathBackends();
  korva_seams::signalRoutingUpdateGroup.fill(&updateSignalRoutingGroup);
  korva_seams::signalRoutingUpdateSignal.fill(&updateSignalRoutingSignal);
  korva_seams::signalRoutingBoardTypeHook.fill(&updateSignalRoutingBoardType);
}

}  // namespace korva_driver::wiring
