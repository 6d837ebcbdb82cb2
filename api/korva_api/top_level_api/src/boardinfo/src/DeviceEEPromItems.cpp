// The device EEPROM items: the document of one device with an EEPROM of
// its own on the board (the connector block), by its place in the board's
// device list, and the write of a new description into the block.
#include <fmt/format.h>

#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "DescriptionText.h"
#include "E2PromFacet.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TargetInfo.h"
#include "XK27RAccess.h"
#include "boardInfoSystemInfo.h"
#include "korva_core/Seams.h"
#include "xpugi/serialize.h"

namespace {

bool isOpenFoundBoard(int nBoardNo) {
  if (!getBoardMgr().isValidBoard(nBoardNo) || !getBoardMgr().part<BoardIdentity>(nBoardNo)->isBoardOpen()) {
    KORVA_LOG(LogDeveloperDebug, "Board not open");
    return false;
  }
  return true;
}

// A copy of the board's device list, so that a replacement while the
// caller reads cannot move the entry under it.
std::vector<E2PromDataProcessorEntry> deviceListOf(int nBoardNo) {
  return getBoardMgr().part<BoardFacetAccess>(nBoardNo)->facet<E2PromFacet>().dataProcessors();
}

bool isListedDevice(const std::vector<E2PromDataProcessorEntry>& devices, int device) {
  return device >= 0 && static_cast<std::size_t>(device) < devices.size();
}

}  // namespace

int GetDeviceEEPROM_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& sval) {
  if (!isOpenFoundBoard(target.nNo)) return ERROR_EEPROM_READ_FAILED;
  const std::vector<E2PromDataProcessorEntry> devices = deviceListOf(target.nNo);
  if (!isListedDevice(devices, subTarget.nNo)) return ERROR_EEPROM_READ_FAILED;
  const E2PromDataProcessorEntry& entry = devices[static_cast<std::size_t>(subTarget.nNo)];
  if (entry.document) {
    sval = xpugi::documentToString(*entry.document, false);
    KORVA_LOG(LogDeveloperDebug, "Device EEPROM std::string sval = '{}',", sval);
    return ERR_NONE;
  }
  // The device's EEPROM held no valid XML: its name and model alone.
  pugi::xml_document fallback;
  pugi::xml_node root = fallback.append_child("EEPROM");
  root.append_child("DisplayName").text() = entry.name.c_str();
  root.append_child("Model").text() = fmt::format("{:08X}", entry.id).c_str();
  sval = xpugi::documentToString(fallback, false);
  KORVA_LOG(LogDeveloperDebug, "Fallback std::string xpugi::toXML(doc) = '{}',", sval);
  return ERR_NONE;
}

int SetDeviceEEPROM_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* String) {
  if (!isOpenFoundBoard(target.nNo)) return ERROR_EEPROM_WRITE_FAILED;
  const std::vector<E2PromDataProcessorEntry> devices = deviceListOf(target.nNo);
  if (!isListedDevice(devices, subTarget.nNo)) return ERROR_EEPROM_WRITE_FAILED;
  const E2PromDataProcessorEntry& entry = devices[static_cast<std::size_t>(subTarget.nNo)];
  // The text is checked before the block is touched: it must be XML that
  // fits the block's EEPROM and describes this block's model, or the
  // block would lose its own description.
  const std::string text = String ? String : "";
  auto document = std::make_shared<pugi::xml_document>();
  if (!document->load_string(text.c_str()) || !document->document_element()) return ERROR_EEPROM_WRITE_FAILED;
  if (text.size() > xk27r::XK27RAccess::kMaxXMLSize) return ERROR_EEPROM_WRITE_FAILED;
  if (description_text::parseHex(document->first_element_by_path("EEPROM/Model").child_value()) != entry.id)
    return ERROR_EEPROM_WRITE_FAILED;

  const auto backends = getBoardMgr().part<BoardBackendAccess>(target.nNo)->getBackends();
  const std::shared_ptr<xk27r::XK27RAccess> access = backends ? backends->getXK27RAccess() : nullptr;
  if (!access) return ERROR_EEPROM_WRITE_FAILED;
  bool detected = false;
  if (korva_seams::connectorBlockAccessConfirmed(*access, detected) != ERR_NONE || !detected)
    return ERROR_EEPROM_WRITE_FAILED;
  bool written = false;
  if (korva_seams::connectorBlockSetDeviceXML(*access, text, written) != ERR_NONE || !written)
    return ERROR_EEPROM_WRITE_FAILED;

  // A following read returns the new content.
  for (E2PromDataProcessorEntry& listed :
       getBoardMgr().part<BoardFacetAccess>(target.nNo)->facet<E2PromFacet>().dataProcessors()) {
    if (listed.id == entry.id && listed.name == entry.name) {
      listed.document = document;
      break;
    }
  }
  return ERR_NONE;
}
