/*
 * Creates and releases the process-wide simulator and passes installation and behaviour requests
 * on to it. The simulator must be created first, since the forwarding functions throw without one.
 */
#include "system_sim/InstallSystemSimulator.h"

#include "DevAccess.h"
#include "KorvaBoardMgr.h"
#include "LibraryBoards.h"
#include "korva_core/DriverState.h"
#include "system_sim/SimDevEntries.h"
#include "system_sim/SimulatorSingleton.h"

namespace sim {

int installSimulatedBoards(int count) {
  setDeviceAccessMode(DEVICE_ACCESS_SIMULATOR);
  // Device access is switched to the simulator before the boards are rebound, and both come before
  // the simulated boards are built.
  getBoardMgr().rebindBoards();
  systemSimulator().installSimulatedBoards(count);
  return count;
}

int describeBoard(int board, int channel, const pugi::xml_node& behaviour) {
  return systemSimulator().setSimBehaviour(board, channel, behaviour);
}

int describeAiChannels(int board, int channel, const pugi::xml_node& behaviour) {
  return systemSimulator().setAiBehaviour(board, channel, behaviour);
}

void createSystemSimulator() {
  uni::Singleton<KorvaSystemSim>::createInstance(
      std::make_shared<LibraryBoardDirectory>([] { return g_simulatedMode.load(); }));
}

void releaseSystemSimulator() { uni::Singleton<KorvaSystemSim>::releaseInstance(); }

std::shared_ptr<IfSimDeviceEntries> simulatorDeviceEntries() {
  // Made on the first call and shared afterwards, so callers hold the same object.
  static const std::shared_ptr<IfSimDeviceEntries> entries = std::make_shared<SimDevEntries>();
  return entries;
}

}  // namespace sim
