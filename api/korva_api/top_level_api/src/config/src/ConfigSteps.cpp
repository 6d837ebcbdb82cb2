// The start steps this module owns.
#include "ApiConfig.h"
#include "EnclosureSetup.h"
#include "korva_main/KorvaMain.h"

void installConfigurationSteps(DriverSteps& steps) {
  steps.applyConfiguration = [] { return applyApiConfiguration(); };
  steps.setUpEnclosures = [] { return setUpEnclosures(); };
  steps.installSimulation = [] { return installSimulation(); };
}
