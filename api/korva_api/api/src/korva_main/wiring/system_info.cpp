// The board configuration documents: the simulator rewrites a board's
// configuration, the virtual board applies its last configuration file.
#include "BoardSaveLoad.h"
#include "WiringUnits.h"
#include "boardInfoSystemInfo.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireBoardConfigurationDocuments() {
  korva_seams::updateBoardConfigXML.fill(&BoardSaveParameters);
  korva_seams::applyLastConfigFile.fill(&applyLastConfigFile);
}

}  // namespace korva_driver::wiring
