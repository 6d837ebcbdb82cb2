// The EEPROM document items of the board-information table: the base
// document with its self-calibration part, the calibration sections, the
// connector document and its EEPROM image, as text and as files. The
// setters change the documents in memory only; writing them into the
// board's EEPROMs is a command of its own. Every getter works on copies.
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BaseEEProm.h"
#include "BaseEEPromCommands.h"
#include "BoardFacetAccess.h"
#include "DataFolders.h"
#include "E2PromXML.h"
#include "KorvaBoardMgr.h"
#include "StringUtils.h"
#include "TargetInfo.h"
#include "XMLSupport.h"
#include "boardInfoSystemInfo.h"
#include "korva_core/DriverState.h"
#include "signatures/ConfigDocumentSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "uni/buffer.h"
#include "xpugi/copy.h"
#include "xpugi/serialize.h"

namespace {

namespace fs = std::filesystem;

bool isItemBoard(int nBoardNo) { return nBoardNo >= 0 && nBoardNo <= kVirtualBoardIndex; }

// The file setters store into the board named: an index outside the found
// boards would land in the manager's shared empty board.
int foundBoardCheck(int nBoardNo) {
  if (nBoardNo == kAllBoards) return ERR_INVALID_BOARD_NO;
  return getBoardMgr().isValidBoard(nBoardNo) ? ERR_NONE : ERR_BOARD_NOT_FOUND;
}

std::shared_ptr<BoardFacetAccess> eepromOf(int nBoardNo) { return getBoardMgr().part<BoardFacetAccess>(nBoardNo); }

// Where a file getter writes: a relative name inside the log-files
// folder, the extension ".xml" (in any case) kept or appended.
std::string itemFilePath(const std::string& name) {
  fs::path path = fs::u8path(name);
  if (path.is_relative()) {
    std::string folder;
    getLogFilesFolder(folder);
    path = fs::u8path(folder) / path;
  }
  if (!StringUtils::equalsNoCase(path.extension().string(), ".xml")) path += ".xml";
  return path.string();
}

// Writes `node` as element text to the file the item's text names; the
// file keeps the mode the process's file-creation mask gives it. An empty
// name writes nothing. 100007 for a name with a ".." segment, 100010 when
// the file was not written; the text is emptied on success.
int writeItemFile(const pugi::xml_node& node, std::string& sval) {
  if (hasParentSegment(sval)) return ERR_PARAM_INVALID;
  if (!sval.empty() && !xpugi::saveDocumentFile(node, itemFilePath(sval), false)) {
    KORVA_LOG(LogOnError, "Could not write the file: '{}'", sval);
    return ERR_INTERNAL_ERROR;
  }
  sval.clear();
  return ERR_NONE;
}

// The base document with the self-calibration parts it lacks, a copy.
int mergedBaseDocument(int nBoardNo, pugi::xml_document& merged) {
  const auto eeprom = eepromOf(nBoardNo);
  const auto base = eeprom->getBaseE2PromXML();
  if (!base) return ERR_PARAM_INVALID;
  const auto selfCal = eeprom->getSelfCalE2PromXML();
  merged.reset(*base);
  if (!selfCal || !JoinBaseEEPromXML(merged, *selfCal)) return ERR_INTERNAL_ERROR;
  return ERR_NONE;
}

// Splits a complete base document and stores both parts.
int storeSplitBaseDocument(int nBoardNo, const pugi::xml_document& document) {
  auto base = std::make_shared<pugi::xml_document>();
  auto selfCal = std::make_shared<pugi::xml_document>();
  if (!SplitBaseEEPromXML(document, *base, *selfCal)) return ERROR_BASEEEPROM_FILE_NULL;
  const auto eeprom = eepromOf(nBoardNo);
  eeprom->setBaseE2PromXML(std::move(base), E2PromSourceE2Prom);
  eeprom->setSelfCalE2PromXML(std::move(selfCal), E2PromSourceE2Prom);
  return ERR_NONE;
}

// The document of a file setter's name; null when it cannot be loaded.
int loadItemFile(int nBoardNo, const char* String, std::shared_ptr<pugi::xml_document>& document) {
  if (!String) return ERR_PARAM_INVALID;
  if (const int rc = foundBoardCheck(nBoardNo); rc != ERR_NONE) return rc;
  if (hasParentSegment(String)) return ERR_PARAM_INVALID;
  document = OpenXML(String);
  return document ? ERR_NONE : ERROR_BASE_EEPROM_READ;
}

std::string nodeText(const pugi::xml_node& node) { return xpugi::toString(node, false); }

// "coneeprombinfile" and "coneepromzipfile": the connector EEPROM image,
// from `skip` bytes on, into the named file.
int writeConImage(int nBoardNo, std::string& sval, std::size_t skip) {
  if (hasParentSegment(sval)) return ERR_PARAM_INVALID;
  auto image = std::make_shared<uni::ManagedBuffer>();
  if (const int rc = ConEEProm2Stream(nBoardNo, image); rc != ERR_NONE) return rc;
  if (image->size() < skip) return ERR_INTERNAL_ERROR;
  const int written = WriteFile(sval.c_str(), image->data() + skip, static_cast<std::int64_t>(image->size() - skip));
  sval.clear();
  return written;
}

}  // namespace

bool hasParentSegment(const std::string& name) {
  std::string_view rest = name;
  while (!rest.empty()) {
    const std::size_t end = rest.find_first_of("/\\");
    if (rest.substr(0, end) == "..") return true;
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  return false;
}

int GetBaseEEPromXML_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBaseEEPromXML_Str", nBoardNo,
                                       nChannelNo, sval);
  if (!isItemBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  pugi::xml_document merged;
  if (const int rc = mergedBaseDocument(nBoardNo, merged); rc != ERR_NONE) return rc;
  sval = xpugi::documentToString(merged, false);
  return ERR_NONE;
}

int GetBaseEEPromXMLFile_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBaseEEPromXMLFile_Str", nBoardNo,
                                       nChannelNo, sval);
  pugi::xml_document merged;
  if (const int rc = mergedBaseDocument(nBoardNo, merged); rc != ERR_NONE) return rc;
  return writeItemFile(merged.document_element(), sval);
}

int SetBaseEEPromXML_Str(int nBoardNo, int nChannelNo, const char* String) {
  korva_trace::BaseEEPromSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetBaseEEPromXML_Str", nBoardNo,
                                           nChannelNo, String);
  if (!isItemBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!String) return ERR_PARAM_INVALID;
  if (!eepromOf(nBoardNo)->getBaseE2PromXML()) return ERR_PARAM_INVALID;
  pugi::xml_document parsed;
  if (!parsed.load_string(String)) return ERROR_BASE_EEPROM_READ;
  return storeSplitBaseDocument(nBoardNo, parsed);
}

int SetBaseEEPromXMLFile_Str(int nBoardNo, int, const char* String) {
  std::shared_ptr<pugi::xml_document> document;
  if (const int rc = loadItemFile(nBoardNo, String, document); rc != ERR_NONE) return rc;
  // Split as the text setter does: a self-calibration part left inside the
  // base document would be overwritten by the stale one at the next write.
  return storeSplitBaseDocument(nBoardNo, *document);
}

int GetBaseEEPromBaseCalXML_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBaseEEPromBaseCalXML_Str", nBoardNo,
                                       nChannelNo, sval);
  if (!isItemBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const auto eeprom = eepromOf(nBoardNo);
  if (!eeprom->getBaseE2PromXML()) return ERR_PARAM_INVALID;
  if (const pugi::xml_node section = eeprom->getBaseCalNode()) sval = nodeText(section);
  return ERR_NONE;
}

int GetBaseEEPromSelfCalXML_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBaseEEPromSelfCalXML_Str", nBoardNo,
                                       nChannelNo, sval);
  if (!isItemBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const auto eeprom = eepromOf(nBoardNo);
  if (!eeprom->getSelfCalE2PromXML()) return ERR_PARAM_INVALID;
  if (const pugi::xml_node section = eeprom->getSelfCalNode()) sval = nodeText(section);
  return ERR_NONE;
}

int GetBaseEEPromSelfCalDocXML_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBaseEEPromSelfCalDocXML_Str",
                                       nBoardNo, nChannelNo, sval);
  if (!isItemBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const auto selfCal = eepromOf(nBoardNo)->getSelfCalE2PromXML();
  if (!selfCal) return ERR_PARAM_INVALID;
  sval = xpugi::documentToString(*selfCal, false);
  return ERR_NONE;
}

int GetConEEPromXML_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetConEEPromXML_Str", nBoardNo,
                                       nChannelNo, sval);
  if (!isItemBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const auto con = eepromOf(nBoardNo)->getConE2PromXML();
  if (!con) return ERR_PARAM_INVALID;
  sval = nodeText(con->document_element());
  return ERR_NONE;
}

int SetConEEPromXML_Str(int nBoardNo, int nChannelNo, const char* String) {
  korva_trace::ConEEPromSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetConEEPromXML_Str", nBoardNo,
                                          nChannelNo, String);
  if (!isItemBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!String) return ERR_PARAM_INVALID;
  const auto eeprom = eepromOf(nBoardNo);
  if (!eeprom->getConE2PromXML()) return ERR_PARAM_INVALID;
  auto parsed = std::make_shared<pugi::xml_document>();
  if (!parsed->load_string(String)) return ERROR_BASE_EEPROM_READ;
  eeprom->setConE2PromXML(std::move(parsed), E2PromSourceE2Prom);
  return ERR_NONE;
}

int GetConEEPromXMLFile_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetConEEPromXMLFile_Str", nBoardNo,
                                       nChannelNo, sval);
  const auto con = eepromOf(nBoardNo)->getConE2PromXML();
  if (!con) return ERR_PARAM_INVALID;
  return writeItemFile(con->document_element(), sval);
}

int SetConEEPromXMLFile_Str(int nBoardNo, int, const char* String) {
  std::shared_ptr<pugi::xml_document> document;
  if (const int rc = loadItemFile(nBoardNo, String, document); rc != ERR_NONE) return rc;
  eepromOf(nBoardNo)->setConE2PromXML(std::move(document), E2PromSourceE2Prom);
  return ERR_NONE;
}

int GetConEEPromBinFile_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetConEEPromBinFile_Str", nBoardNo,
                                       nChannelNo, sval);
  return writeConImage(nBoardNo, sval, 0);
}

int GetConEEPromZipFile_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetConEEPromZipFile_Str", nBoardNo,
                                       nChannelNo, sval);
  // The image is a 32-byte header followed by the zip archive.
  return writeConImage(nBoardNo, sval, 32);
}
