// The board configuration documents: the simulator rewrites a board's
// configuration, the virtual board applies its last configuration file;
// the board objects build their built-in variables.
// The availability checker of the property model's allowed values.
#include "ApiStrCommands.h"
#include "AvailabilityChecker.h"
#include "BoardSaveLoad.h"
#include "BuiltInVariables.h"
#include "WiringUnits.h"
#include "boardInfoSystemInfo.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireBoardConfigurationDocuments() {
  korva_seams::updateBoardConfigXML.fill(&BoardSaveParameters);
  korva_seams::applyLastConfigFile.fill(&applyLastConfigFile);
  korva_seams::appendBuiltInVariables.fill([](int board, pugi::xml_node parent, const pugi::xml_node& key) {
    AppendBuiltInBoardVariables(parent, board, key);
    return 0;
  });
}

void wireAvailabilityChecker() {
  // One checker per check: the settings are read through the string get
  // router at this call, and an unknown function's error is not caught here.
  korva_seams::availabilityCheck.fill(
      [](int board, const Prop::SettingMap& settings, const std::string& expression, double& result) {
        AvailabilityChecker checker(InternalGetParamStruct_str);
        checker.setContext(settings, board);
        result = checker.evaluate(expression);
        return 0;
      });
}

}  // namespace korva_driver::wiring
