// The simulated system of the explorer's large-system tests: 128 boards of
// the installed listing, sixteen in each of eight 18-slot enclosures, as
// the SimulatedEnclosures and SimulatedBoards entries of the device
// library's configuration.
#pragma once
#include <string>

namespace shell_test {

struct SimulatedSystemEntries {
  std::string enclosures;
  std::string boards;
};

inline SimulatedSystemEntries manySimulatedBoards() {
  constexpr int kEnclosures = 8;
  constexpr int kBoardsEach = 16;
  SimulatedSystemEntries entries;
  for (int e = 0; e < kEnclosures; ++e)
    entries.enclosures += "<ID" + std::to_string(e) + "><KEY EncName='01020480'/></ID" + std::to_string(e) + ">";
  for (int i = 0; i < kEnclosures * kBoardsEach; ++i)
    entries.boards += "<ID" + std::to_string(i) +
                      "><KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                      "<EncNumber>" +
                      std::to_string(i / kBoardsEach) + "</EncNumber><SlotNumber>" +
                      std::to_string(2 + i % kBoardsEach) + "</SlotNumber></ID" + std::to_string(i) + ">";
  return entries;
}

// The device library's configuration of that system in forced simulation.
inline std::string forcedSimulationConfiguration(const SimulatedSystemEntries& system) {
  return "<vmpxi_api_config><Configuration><Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
         "<SimulatedEnclosures>" +
         system.enclosures + "</SimulatedEnclosures><SimulatedBoards>" + system.boards +
         "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
}

}  // namespace shell_test
