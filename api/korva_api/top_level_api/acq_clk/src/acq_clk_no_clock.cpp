// The clock path of a board without a sample clock of its own, and the
// factory of the clock-path slot.
#include <pugixml.hpp>

#include "AcqClkPaths.h"
#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"

namespace acq_clk {

int AcqClkPathNoClock::calculateSamplingRate(float wanted_sampling_rate, double* actual) {
  if (actual) *actual = wanted_sampling_rate;
  return ERR_NONE;
}

std::shared_ptr<IfAcqClk> createAcqClkPath(int board) {
  getBoardMgr();  // throws without a board manager
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  // The text as the description holds it: a blank around the name makes
  // it a name nobody knows.
  const pugi::xml_node base = getBoardMgr().partAt<BoardDocuments>(board)->getBaseBoardNode();
  const pugi::xml_node node = base ? base.child("Updater").child("AcqClkPathType") : pugi::xml_node();
  if (!node) return nullptr;
  const std::string_view name = node.child_value();
  if (equalsIgnoreCase(name, "AcqClkPath_Direct_Division")) return std::make_shared<AcqClkPathDirectDivision>(board);
  if (equalsIgnoreCase(name, "AcqClkPath_No_Clock")) return std::make_shared<AcqClkPathNoClock>(board);
  return nullptr;
}

void registerAcqClkBackends() {
  auto& factory = backendFactories().acqClkPath;
  for (const char* name : {"AcqClkPath_Direct_Division", "AcqClkPath_No_Clock"})
    factory.registerType(name, &createAcqClkPath);
}

}  // namespace acq_clk
