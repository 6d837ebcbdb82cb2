// EEPROM and firmware maintenance: the board's EEPROM manager, its storage
// back ends and the XML data manager of one load or write.
#include <memory>

#include "ApiErrorCodes.h"
#include "E2PromAccess.h"
#include "E2PromMgr.h"
#include "E2PromXMLDataMgr.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireBoardEeprom() {
  namespace s = korva_seams;
  s::makeE2PromManager.fill([](std::shared_ptr<IfE2PromMgr>& manager) {
    manager = std::make_shared<E2PromMgrBaseE2Prom>();
    return ERR_NONE;
  });
  s::makeE2PromAccess.fill(
      [](E2PromAccessKind kind, int board, const std::string& path, std::shared_ptr<IfE2PromAccess>& access) {
        access = makeE2PromAccessOfKind(kind, board, path);
        return access ? ERR_NONE : ERR_INTERNAL_ERROR;
      });
  s::makeE2PromXMLDataMgr.fill([](std::shared_ptr<IfE2PromXMLDataMgr>& manager) {
    manager = std::make_shared<E2PromXMLDataMgrBaseE2Prom>();
    return ERR_NONE;
  });
}

}  // namespace korva_driver::wiring
