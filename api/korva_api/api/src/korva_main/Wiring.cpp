// The library's one wiring place: which part of the library fills which
// seam. It runs once, before the first export does its work (the shared
// library names it when it loads). Parts that lie below their provider
// reach it through a seam filled here; seams whose subsystem is not part of
// the library yet stay empty, answer 100011, and are listed in
// "pending_seams.txt".
//
// Each subsystem fills its seams in its own unit of wiring/; this table
// runs them in order. The order matters where a later step uses what an
// earlier one registered (the families' init functions after the common
// ones, the property tables after the items they list), so a new step goes
// where its subsystem's parts are ready.
#include "Wiring.h"

#include <stdexcept>
#include <string>

#include "wiring/WiringUnits.h"

namespace korva_driver {
namespace {

struct WiringStep {
  const char* name;
  void (*wire)();
};

constexpr WiringStep kWiringSteps[] = {
    {"exports", wiring::wireExports},
    {"board access", wiring::wireBoardAccess},
    {"timing updaters", wiring::wireTimingUpdaters},
    {"on-board buses", wiring::wireOnBoardBuses},
    {"board bus back ends", wiring::wireBoardBusBackends},
    {"board commands", wiring::wireBoardCommands},
    {"counter and discrete updates", wiring::wireCounterAndDiscreteUpdates},
    {"update engine", wiring::wireUpdateEngine},
    {"message channels", wiring::wireMessageChannels},
    {"ring commands", wiring::wireRingCommands},
    {"numeric rows", wiring::wireNumericRows},
    {"connector block", wiring::wireConnectorBlock},
    {"bring-up", wiring::wireBringUp},
    {"open commands", wiring::wireOpenCommands},
    {"reset commands", wiring::wireResetCommands},
    {"property model", wiring::wirePropertyModel},
    {"document cache", wiring::wireDocumentCache},
    {"enclosure documents", wiring::wireEnclosureDocuments},
    {"board description", wiring::wireBoardDescription},
    {"AI back ends", wiring::wireUpdateAiBackends},
    {"clock paths", wiring::wireClockPaths},
    {"AI update commands", wiring::wireUpdateEngineAi},
    {"calibration access", wiring::wireCalibrationAccess},
    {"board EEPROM", wiring::wireBoardEeprom},
    {"connector block EEPROM", wiring::wireConnectorBlockEeprom},
    {"TEDS templates", wiring::wireTeds},
    {"clocking and scan layout", wiring::wireClockingAndScanLayout},
    {"AI channel items", wiring::wireAiChannelItems},
    {"synchronisation", wiring::wireSynchronisation},
    {"board checks", wiring::wireBoardChecks},
    {"self tests", wiring::wireSelfTests},
    {"board configuration documents", wiring::wireBoardConfigurationDocuments},
    {"availability checker", wiring::wireAvailabilityChecker},
    {"logical reset", wiring::wireLogicalReset},
    {"property tables", wiring::wirePropertyTables},
    {"simulator", wiring::wireSimulator},
    {"peripheral chips", wiring::wirePeripheralChips},
};

}  // namespace

// A seam filled twice is a wiring fault: the step that filled it again is
// named beside the seam, and the wiring stops there.
void wireLibrary() {
  for (const WiringStep& step : kWiringSteps) {
    try {
      step.wire();
    } catch (const std::logic_error& e) {
      throw std::logic_error(std::string(e.what()) + " (wiring step \"" + step.name + "\")");
    }
  }
}

}  // namespace korva_driver
