// The system-information unit of the board-information items: where a
// board sits (its enclosure, PCI bus and device, slot), the data folders,
// the enclosure listing and the cross-board sampling rates.
#include <cstdint>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "DataFolders.h"
#include "DocumentCache.h"
#include "KorvaEnclosureMgr.h"
#include "XMLSupport.h"
#include "boardInfoSystemInfo.h"
#include "korva_core/Seams.h"
#include "signatures/ApiEntrySignatures.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "vmpxi_api_codes.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"

namespace {

// The position getters share the board check; `value` gives the answer.
template <class Value>
int positionItem(const char* name, int nBoardNo, int nChannelNo, std::string& sval, Value value) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, nBoardNo, nChannelNo, sval);
  if (nBoardNo < 0 || nBoardNo > kVirtualBoardIndex) return ERR_BOARD_NOT_FOUND;
  return value(g_boardProps[nBoardNo].SystemInfo);
}

// A number of the record, decimal.
int numberItem(const char* name, int nBoardNo, int nChannelNo, std::string& sval,
               std::int32_t BOARD_SYSTEM_INFO::*number) {
  return positionItem(name, nBoardNo, nChannelNo, sval, [&sval, number](const BOARD_SYSTEM_INFO& info) -> int {
    sval = std::to_string(info.*number);
    return ERR_NONE;
  });
}

int wholeDocument(const std::shared_ptr<const pugi::xml_document>& document, std::string& sval) {
  if (!document || !document->first_child()) return ERR_INTERNAL_ERROR;
  sval = xpugi::documentToString(*document, false);
  return ERR_NONE;
}

}  // namespace

int GetSystemInfoChassisName_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return positionItem(
      "GetSystemInfoChassisName_Str", nBoardNo, nChannelNo, sval, [&sval](const BOARD_SYSTEM_INFO& info) -> int {
        // An index the manager has no entry for gives its
        // empty entry, without document.
        const std::shared_ptr<pugi::xml_document> document =
            getEnclosureMgr().getEnclosurePropertyDocument(static_cast<std::uint32_t>(info.ChassisNo));
        const pugi::xml_node name =
            document ? selectXPathNode(document->document_element(), "EnclosureInfo/Name") : pugi::xml_node();
        if (!name) return ERR_PARAM_INVALID;
        sval = xpugi::getText(name);
        return ERR_NONE;
      });
}

int GetSystemInfoChassisNo_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return numberItem("GetSystemInfoChassisNo_Str", nBoardNo, nChannelNo, sval, &BOARD_SYSTEM_INFO::ChassisNo);
}

int GetSystemInfoPCIBusNo_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return numberItem("GetSystemInfoPCIBusNo_Str", nBoardNo, nChannelNo, sval, &BOARD_SYSTEM_INFO::PCIBusNo);
}

int GetSystemInfoDevNo_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return numberItem("GetSystemInfoDevNo_Str", nBoardNo, nChannelNo, sval, &BOARD_SYSTEM_INFO::DevNo);
}

int GetSystemInfoSlotNo_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return positionItem("GetSystemInfoSlotNo_Str", nBoardNo, nChannelNo, sval,
                      [&sval](const BOARD_SYSTEM_INFO& info) -> int {
                        // Slot 0 means the slot is not known: no number, and not the caller's
                        // own text either.
                        if (info.SlotNo == 0) {
                          sval.clear();
                          return WARNING_PXISLOTNO_INVALID;
                        }
                        sval = std::to_string(info.SlotNo);
                        return ERR_NONE;
                      });
}

int GetApiPath_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item_str, std::string& sval) {
  korva_trace::ApiConfigGetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetApiPath_Str", target.nNo,
                                       subTarget.nNo, item_str, sval);
  const std::string& keyword = subTarget.keyword;
  if (keyword == "config") {
    // The folder the configuration document came from; the data folder
    // while the built-in default is in use.
    sval = getApiConfigFolder();
    return ERR_NONE;
  }
  if (keyword == "log") return getLogFilesFolder(sval);
  if (keyword == "systemxml") return getSystemXMLFolder(sval);
  if (keyword == "testresults") return getHWTestResultsFolder(sval);
  if (keyword == "backup") return getBackupFolder(sval);
  return ERR_PARAM_INVALID;
}

int GetEnclosureListingRaw_Str(int, int, std::string& sval) {
  std::shared_ptr<const pugi::xml_document> listing;
  cachedListingDocument(&DocumentCache::sharedEnclosureListing, listing, nullptr);
  return wholeDocument(listing, sval);
}

int GetCrossBoardSamplingRates_Str(int, int, std::string& sval) {
  std::shared_ptr<const pugi::xml_document> rates;
  if (const int rc = korva_seams::crossBoardSamplingRates(rates); rc != ERR_NONE) return rc;
  return wholeDocument(rates, sval);
}
