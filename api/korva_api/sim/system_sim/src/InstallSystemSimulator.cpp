#include "system_sim/InstallSystemSimulator.h"

#include "ConfigServices.h"
#include "DevAccess.h"
#include "KorvaBoardMgr.h"
#include "LibraryBoards.h"
#include "korva_main/KorvaMain.h"
#include "system_sim/SimDevEntries.h"
#include "system_sim/SimulatorSingleton.h"

namespace sim {

namespace {

int installSimulatedBoards(int count) {
  setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
  getBoardMgr().rebindBoards();
  systemSimulator().installSimulatedBoards(count);
  return count;
}

int describeBoard(int board, int channel, const pugi::xml_node& behaviour) {
  return systemSimulator().setSimBehaviour(board, channel, behaviour);
}

}  // namespace

SimBoardRecordHooks& simBoardRecordHooks() {
  static SimBoardRecordHooks hooks;
  return hooks;
}

void installSystemSimulator(DriverSteps& steps) {
  installSimDeviceEntries(std::make_shared<SimDevEntries>());

  ConfigServices& services = configServices();
  services.installSimulatedBoards = installSimulatedBoards;
  services.systemSim1WireDevice = setSystemSim1WireDevice;
  services.systemSimDescribeBoard = describeBoard;

  // The simulator follows the board manager into life and leaves before it.
  steps.createManagers = [previous = steps.createManagers] {
    if (previous) previous();
    uni::Singleton<KorvaSystemSim>::createInstance(std::make_shared<LibraryBoardDirectory>([] { return g_simulatedMode.load(); }));
  };
  steps.releaseManagers = [previous = steps.releaseManagers] {
    uni::Singleton<KorvaSystemSim>::releaseInstance();
    if (previous) previous();
  };
}

}  // namespace sim
