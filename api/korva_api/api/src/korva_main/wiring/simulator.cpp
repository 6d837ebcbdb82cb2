// The simulator core: its device access behind device-access mode 0, and
// its seams: the system simulator's queries, its 1-Wire devices and the
// description of a simulated board and of its AI channels.
#include "WiringUnits.h"
#include "korva_core/Seams.h"
#include "sim_device_access/SimulatorDeviceAccess.h"
#include "system_sim/InstallSystemSimulator.h"
#include "system_sim/SystemSimQueries.h"

namespace korva_driver::wiring {

void wireSimulator() {
  namespace s = korva_seams;
  sim::installSimulatorDeviceAccess(sim::simulatorDeviceEntries());
  s::systemSimQuery.fill(&sim::querySystemSim);
  s::systemSim1WireDevice.fill(&sim::setSystemSim1WireDevice);
  s::systemSimDescribeBoard.fill(&sim::describeBoard);
  s::systemSimAiBehaviour.fill(&sim::describeAiChannels);
}

}  // namespace korva_driver::wiring
