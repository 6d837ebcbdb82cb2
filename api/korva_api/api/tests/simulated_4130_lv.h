// A configuration document of simulated 4130 LV boards, the first family
// the installed listings describe: `boards` boards in slots 2, 3, ... of
// enclosure 0, which the simulation describes by the listing's default key.
// `sections` goes into the Configuration element before the Simulation
// section (a Logger section, say).
#pragma once
#include <string>

namespace korva_test {

// Such a document for the boards of any listed base model (eight hex
// digits, version 01000); simulated4130LvConfiguration below gives the
// 4130 LV's.
inline std::string simulatedBoardsConfiguration(const std::string& baseModel, int boards,
                                                const std::string& sections = {}) {
  std::string entries;
  for (int i = 0; i < boards; ++i) {
    const std::string id = "ID" + std::to_string(i);
    entries += "<" + id + "><KEY BaseModel='" + baseModel +
               "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
               "<EncNumber>0</EncNumber><SlotNumber>" +
               std::to_string(i + 2) + "</SlotNumber></" + id + ">";
  }
  return "<vmpxi_api_config><Configuration>" + sections +
         "<Simulation><SimulationMode>SIMMODE_FORCE</SimulationMode>"
         "<SimulatedEnclosures><ID0><KEY EncName='01FFFFF0'/></ID0></SimulatedEnclosures><SimulatedBoards>" +
         entries + "</SimulatedBoards></Simulation></Configuration></vmpxi_api_config>\n";
}

inline std::string simulated4130LvConfiguration(int boards, const std::string& sections = {}) {
  return simulatedBoardsConfiguration("02000001", boards, sections);
}

}  // namespace korva_test
