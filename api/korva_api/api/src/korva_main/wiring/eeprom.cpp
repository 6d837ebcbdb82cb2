// EEPROM and firmware maintenance: the board's EEPROM manager, its storage
// back ends and the XML data manager of one load or write; the EEPROM
// commands, the documents' SystemXML copies and backup files, and the
// connector EEPROM document read from the board.
#include <memory>

#include "ApiErrorCodes.h"
#include "BaseEEPromCommands.h"
#include "E2PromAccess.h"
#include "E2PromMgr.h"
#include "E2PromXMLDataMgr.h"
#include "FirmwareUpdate.h"
#include "ManageEepromData.h"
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

  s::BaseEEProm2EEProm.fill(&BaseEEProm2EEProm);
  s::BaseEEProm2SelfCalEEProm.fill(&BaseEEProm2SelfCalEEProm);
  s::ConEEProm2EEProm.fill(&ConEEProm2EEProm);
  s::loadEEPromDocumentFromFile.fill(&loadEEPromDocumentFromFile);
  s::BaseEEPromErase.fill(&BaseEEPromErase);
  s::ConEEPromErase.fill(&ConEEPromErase);
  s::DestroyBaseEEProm.fill(&DestroyBaseEEProm);
  // A re-created board object gets the backups it lacks.
  s::storeEEPromBackupFiles.fill([](int board) { return EEProm2Backup(board, false, false); });
  s::writeBaseEEPromFiles.fill(&BaseEEProm2SystemXML);
  s::writeConEEPromFile.fill(&ConEEProm2SystemXML);
  s::readConEEPromXML.fill([](int board, std::shared_ptr<pugi::xml_document>& document) {
    document = DevGetConEEPromXML(board);
    return document ? ERR_NONE : ERR_INTERNAL_ERROR;
  });

  // The base firmware's write protection; the hardware state reads 1 while
  // the flash is writable.
  s::fwWriteProtectRead.fill([](int board, std::int32_t* state) {
    std::uint8_t isProtected = 0;
    const int rc = GetFirmwareWriteProtect(board, isProtected);
    if (rc == ERR_NONE && state != nullptr) *state = isProtected ? 0 : 1;
    return rc;
  });
  s::fwWriteProtectWrite.fill(&SetFirmwareWriteProtect);
  s::GetFWCheck_Str.fill([](int board, std::string& document) { return checkBoardFirmware(board, "Base", document); });
}

}  // namespace korva_driver::wiring
