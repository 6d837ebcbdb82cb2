// The board-information tables and the configuration items. The router
// calls every handler under the API lock of the exported call; none takes
// a lock of its own.
#include "boardInfoSystemInfo.h"

#include <fmt/format.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <pugixml.hpp>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiStrCommands.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "BoardSaveLoad.h"
#include "DataFolders.h"
#include "KorvaBoardMgr.h"
#include "TargetInfo.h"
#include "XMLSupport.h"
#include "korva_core/Seams.h"
#include "signatures/ConfigDocumentSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "xpugi/serialize.h"

namespace {

// Both ends belong to the range: 0 and kVirtualBoardIndex pass, -1 and kVirtualBoardIndex + 1 do
// not. It tests the number alone and does not ask the board manager whether a board sits at that
// index.
bool isBoardIndex(int nBoardNo) { return nBoardNo >= 0 && nBoardNo <= kVirtualBoardIndex; }

// The getters below that print a document themselves go through here and so print with the same
// flag. SetDefaultBoardConfigXML_Str passes the same false when it prints a document to parse it
// back.
std::string documentText(const pugi::xml_document& document) { return xpugi::documentToString(document, false); }

// Files written by the configuration items keep the mode the process's
// file-creation mask gives them.
bool saveConfigFile(const pugi::xml_node& node, const std::string& fileName) {
  // A false result carries no reason. The callers turn it into their own code:
  // ERROR_DEFAULT_CONFIG_FAILED for the default configuration's file, ERR_INTERNAL_ERROR for the
  // others.
  return SaveXML(node, fileName, false, XmlFileAccess::ProcessMask);
}

}  // namespace

// These five stand in the tables where an item has no working setter or getter. They ignore their
// arguments, so a refused get leaves the caller's text as it was.
int NotAllowed_Str(int, int, const char*) { return ERR_COMMAND_INVALID; }
int NotAllowedGet_Str(int, int, std::string&) { return ERR_COMMAND_INVALID; }
// The code differs from the refusal above on purpose of the tables: ERR_COMMAND_INVALID marks a
// direction the item does not offer, ERR_FUNCTION_NOT_IMPLEMENTED one that is listed without an
// implementation.
int NotImplemented_Str(int, int, const char*) { return ERR_FUNCTION_NOT_IMPLEMENTED; }
int NotImplementedGet_Str(int, int, std::string&) { return ERR_FUNCTION_NOT_IMPLEMENTED; }
// Set side of the "raw" and "entries" listings that are registered with kReadOnlyListing. It
// answers with a third code, so a caller can tell a read-only listing from an invalid command.
int ListingIsReadOnly_Str(int, int, const char*) { return ERR_COMMAND_NOT_ALLOWED; }

int GetBoardTypeInfoBoardName_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardTypeInfoBoardName_Str", nBoardNo,
                                       nChannelNo, sval);
  // The index is checked before it reaches the board manager, and sval is not touched when it is
  // refused.
  if (!isBoardIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  sval = getBoardMgr().part<BoardIdentity>(nBoardNo)->getDisplayName();
  return ERR_NONE;
}

// ---- reading the configuration ---------------------------------------------

int GetBoardConfigXML_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardConfigXML_Str", nBoardNo,
                                       nChannelNo, sval);
  // The save runs before the document is fetched, so the text shows the document as the save
  // leaves it. Its code is kept instead of ending the call: the caller can receive a full text
  // together with a nonzero result.
  const int written = BoardSaveParameters(nBoardNo);
  const auto board = getBoardMgr().part<BoardDocuments>(nBoardNo);
  // A missing document outranks the save's code, which is dropped here; sval keeps what the caller
  // passed.
  if (!board->hasBoardConfigXML()) return ERROR_CONFIG_XML_NULL;
  sval = documentText(*board->getBoardConfigXML());
  return written;
}

// The target path arrives in its own parameter here, while the other file getters take it in sval
// and empty that on success. The output string is unnamed and so is never written.
int GetBoardConfigXMLFile_Str(int nBoardNo, int nChannelNo, const std::string& filename, std::string&) {
  korva_trace::ConfigFileGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardConfigXMLFile_Str", nBoardNo,
                                           nChannelNo, filename);
  const int written = BoardSaveParameters(nBoardNo);
  const auto board = getBoardMgr().part<BoardDocuments>(nBoardNo);
  if (!board->hasBoardConfigXML()) return ERROR_CONFIG_XML_NULL;
  // Once the file is written, the caller gets the code of the save before it. A failed write
  // replaces that code with ERR_INTERNAL_ERROR.
  return saveConfigFile(*board->getBoardConfigXML(), filename) ? written : ERR_INTERNAL_ERROR;
}

int GetLastBoardConfigXML_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetLastBoardConfigXML_Str", nBoardNo,
                                       nChannelNo, sval);
  if (!isBoardIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  std::string fileName;
  if (GetLastConfigFileName(nBoardNo, fileName) != ERR_NONE) {
    // The text is emptied only when no file name is found. When a name is found but the file does
    // not load, the code is the same and sval stays as it was.
    sval.clear();
    // The code goes back negated here and in the file variant below, whereas
    // SetLastBoardConfigXML_Str returns it as it is. Code that compares results must know which of
    // them it called.
    return -ERROR_LAST_CONFIG_NOT_FOUND;
  }
  pugi::xml_document document;
  if (!document.load_file(fileName.c_str())) return -ERROR_LAST_CONFIG_NOT_FOUND;
  // This is a fresh print of the parsed document and not the bytes of the file: comments and
  // layout that pugixml's default parse drops do not come back.
  sval = documentText(document);
  return ERR_NONE;
}

// sval carries the target path in and is emptied only after a successful write, so after a failure
// the caller still holds the path. The copy is made by parsing the last file and printing it
// again, so a file that does not parse is not copied.
int GetLastBoardConfigXMLFile_Str(int nBoardNo, int, std::string& sval) {
  std::string fileName;
  if (GetLastConfigFileName(nBoardNo, fileName) != ERR_NONE) return -ERROR_LAST_CONFIG_NOT_FOUND;
  pugi::xml_document document;
  if (!document.load_file(fileName.c_str())) return -ERROR_LAST_CONFIG_NOT_FOUND;
  if (!saveConfigFile(document, sval)) return ERR_INTERNAL_ERROR;
  sval.clear();
  return ERR_NONE;
}

int GetDefaultBoardConfigXML_Str(int nBoardNo, int, std::string& sval) {
  if (!isBoardIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  // Read asks for the text only; SetDefaultBoardConfigXML_Str passes Apply instead. The code of
  // GetDefaultConfig goes to the caller unchanged, unlike in the file variant.
  return GetDefaultConfig(nBoardNo, sval, DefaultConfigUse::Read);
}

int GetDefaultBoardConfigXMLFile_Str(int nBoardNo, int, std::string& sval) {
  std::string text;
  // Whatever keeps GetDefaultConfig from giving a text, the index included, ends as
  // ERROR_DEFAULT_CONFIG_NOT_FOUND. Failures after this point, in the parse or the write, give
  // ERROR_DEFAULT_CONFIG_FAILED.
  if (GetDefaultConfig(nBoardNo, text, DefaultConfigUse::Read) != ERR_NONE) return ERROR_DEFAULT_CONFIG_NOT_FOUND;
  pugi::xml_document document;
  // The text is parsed before the target is touched, so a default that is not well-formed XML is
  // logged and writes nothing to the path in sval.
  const pugi::xml_parse_result parsed = document.load_string(text.c_str());
  if (!parsed) {
    LogParsingErrors(parsed);
    return ERROR_DEFAULT_CONFIG_FAILED;
  }
  if (!saveConfigFile(document, sval)) return ERROR_DEFAULT_CONFIG_FAILED;
  sval.clear();
  return ERR_NONE;
}

int GetBoardConfigResultXML_Str(int nBoardNo, int, std::string& sval) {
  const auto board = getBoardMgr().part<BoardDocuments>(nBoardNo);
  // No save runs here, unlike in GetBoardConfigXML_Str: the board's result document is answered as
  // it stands, and without one the text stays unchanged.
  if (!board->hasConfigResultXML()) return ERROR_CONFIG_RESULT_NULL;
  sval = documentText(*board->getConfigResultXML());
  return ERR_NONE;
}

int GetBoardConfigResultXMLFile_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardConfigResultXMLFile_Str",
                                       nBoardNo, nChannelNo, sval);
  const auto board = getBoardMgr().part<BoardDocuments>(nBoardNo);
  if (!board->hasConfigResultXML()) return ERROR_CONFIG_RESULT_NULL;
  // sval is still the target path at this point, so it may be cleared only after the write has
  // succeeded.
  if (!saveConfigFile(*board->getConfigResultXML(), sval)) return ERR_INTERNAL_ERROR;
  sval.clear();
  return ERR_NONE;
}

// ---- applying a configuration ----------------------------------------------

int SetBoardConfigXML_Str(int nBoardNo, int, const char* String) {
  // The null test has to come first, because pugixml's load_string measures the text it is given.
  if (!String) return ERR_PARAM_INVALID;
  // The document is shared because the board takes it over and needs it after this call has
  // returned.
  auto document = std::make_shared<pugi::xml_document>();
  const pugi::xml_parse_result parsed = document->load_string(String);
  // A text that does not parse returns before the board is touched, so the board keeps the
  // document it had.
  if (!parsed) {
    LogParsingErrors(parsed);
    return ERR_INTERNAL_ERROR;
  }
  // The hand-over must come before the load: BoardLoadParameters gets only the board's index, so
  // the new document has to be on the board by then. Nothing here puts the former document back
  // when the load reports an error.
  getBoardMgr().part<BoardDocuments>(nBoardNo)->setBoardConfigXML(document);
  return BoardLoadParameters(nBoardNo);
}

int SetBoardConfigXMLFile_Str(int nBoardNo, int, const char* String) {
  if (!String) return ERR_PARAM_INVALID;
  // A path that does not exist gets its own code and leaves the board's document alone.
  if (!pathExists(String)) return ERROR_CONFIG_FILE_NOT_FOUND;
  const auto board = getBoardMgr().part<BoardDocuments>(nBoardNo);
  board->setBoardConfigXML(OpenXML(String));
  // The board itself is asked whether the file gave it a document. Without one no load runs and
  // the result is ERR_INTERNAL_ERROR; with one the load's own result is passed on, warnings
  // included.
  return board->hasBoardConfigXML() ? BoardLoadParameters(nBoardNo) : ERR_INTERNAL_ERROR;
}

// The value is ignored; the set itself is the trigger. The file found goes back through the router
// as a set of "configfile", for board 3 on the target "BoardId3", and so ends in
// SetBoardConfigXMLFile_Str.
int SetLastBoardConfigXML_Str(int nBoardNo, int, const char*) {
  if (!isBoardIndex(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  std::string fileName;
  if (GetLastConfigFileName(nBoardNo, fileName) != ERR_NONE) return ERROR_LAST_CONFIG_NOT_FOUND;
  // A warning of the load is no failure, as for the default configuration.
  const int applied = InternalSetParamStruct_str(fmt::format("BoardId{}", nBoardNo), "configfile", fileName);
  // Results above zero are failures and are folded into one code; the rest counts as success. A
  // load that answers -5 therefore gives ERR_NONE, and the caller does not see the -5.
  return applied > 0 ? ERROR_LAST_CONFIG_FAILED : ERR_NONE;
}

// The text of String is not read; only its address goes to the trace, so a null pointer is
// accepted.
int SetDefaultBoardConfigXML_Str(int nBoardNo, int nChannelNo, const char* String) {
  korva_trace::DefaultConfigSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetDefaultBoardConfigXML_Str",
                                              nBoardNo, nChannelNo, static_cast<const void*>(String));
  std::shared_ptr<pugi::xml_document> made;
  if (GetDefaultConfigDocument(nBoardNo, made, DefaultConfigUse::Apply) != ERR_NONE)
    return ERROR_DEFAULT_CONFIG_NOT_FOUND;
  // The board loads the default as its text reads back. The document is
  // that already unless it holds what the parse drops or changes; only then
  // is it printed and parsed.
  if (!xpugi::reparsesUnchanged(*made)) {
    const std::string text = xpugi::documentToString(*made, false);
    auto document = std::make_shared<pugi::xml_document>();
    const pugi::xml_parse_result parsed = document->load_string(text.c_str());
    // The board gets the copy that was read back, not the made document. If the text did not
    // parse, it gets null, so no document stays behind that its own text could not reproduce.
    getBoardMgr().part<BoardDocuments>(nBoardNo)->setBoardConfigXML(parsed ? document : nullptr);
    if (!parsed) {
      LogParsingErrors(parsed);
      return ERROR_DEFAULT_CONFIG_FAILED;
    }
  }
  // When the document reparses unchanged, nothing in this function hands it to the board, so the
  // load relies on the Apply request above for that. As with the last configuration, only a result
  // above zero is a failure.
  return BoardLoadParameters(nBoardNo) > 0 ? ERROR_DEFAULT_CONFIG_FAILED : ERR_NONE;
}

// ---- the unit's file writer -------------------------------------------------

namespace {

// The path as the function's trace writes its argument.
std::string pathArgumentText(const char* path) {
  // The null case is split off because fmt throws on a null C string given to '{}'. The cast to
  // const void* makes fmt print the address instead of the text a second time.
  if (!path) return fmt::format(" const char* String = *NA* ({}),", static_cast<const void*>(path));
  return fmt::format(" const char* String = '{}' ({}),", path, static_cast<const void*>(path));
}

}  // namespace

// ERR_NONE means that open, write and close all succeeded. A count of 0 is valid and leaves an
// empty file, because the open alone creates or truncates it. After a failed write or close the
// partly written file is not removed.
int WriteFile(const char* path, const void* data, std::int64_t nBytes) {
  korva_trace::FileWriterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "WriteFile", path);
  // A negative count is refused before the open, since opening would already truncate an existing
  // file.
  if (nBytes < 0) return ERR_INTERNAL_ERROR;
  std::ofstream file;
  // A null path must not reach open. The stream then stays closed, and the test below reports it
  // together with paths that cannot be created.
  if (path) file.open(path, std::ios::binary | std::ios::out | std::ios::trunc);
  if (!file.is_open()) {
    KORVA_TRACE_LOG(trace, LogOnError, "Could not create the file: {}", pathArgumentText(path));
    return ERR_INTERNAL_ERROR;
  }
  file.write(static_cast<const char*>(data), static_cast<std::streamsize>(nBytes));
  if (!file) {
    KORVA_TRACE_LOG(trace, LogOnError, "Write operation failed: {}", pathArgumentText(path));
    return ERR_INTERNAL_ERROR;
  }
  // The bytes may still wait in the stream's buffer: only a good close
  // puts them on disk.
  file.close();
  // close returns nothing; a failed flush shows only in the stream's state, so the state is tested
  // again. For example, 3 bytes for a full device pass the write into the buffer and fail here.
  if (!file) {
    KORVA_TRACE_LOG(trace, LogOnError, "Close operation failed: {}", pathArgumentText(path));
    return ERR_INTERNAL_ERROR;
  }
  return ERR_NONE;
}

// Having no last configuration is no error here and gives ERR_NONE, where the "lastconfig" setter
// answers ERROR_LAST_CONFIG_NOT_FOUND. The load's result is passed on as it is, so a caller sees
// warnings such as -5 and the original error code.
int applyLastConfigFile(int nBoardNo) {
  std::string fileName;
  if (GetLastConfigFileName(nBoardNo, fileName) != ERR_NONE) return ERR_NONE;
  return InternalSetParamStruct_str(fmt::format("BoardId{}", nBoardNo), "configfile", fileName);
}

// ---- the tables ------------------------------------------------------------

void registerBoardInfoProperties(PropertyTableBuilder& tables) {
  // 1/2/1: fanned out over the boards; 1/1/1: one board; 3/3: passed on.
  static constexpr Fanout kEach{kSelectorExpanded, expandBoardList, kSelectorRefused, nullptr};
  // Used where a call must concern a single board, such as the setters that replace a document and
  // the items that write one file.
  static constexpr Fanout kOne{};
  // The selector reaches the handler as the caller gave it; there is no expansion function.
  static constexpr Fanout kPass{kSelectorPassed, nullptr, kSelectorPassed, nullptr};
  // A refusal carries a selector rule like a working handler, so each refused setter can be given
  // the same rule as the getter beside it.
  static constexpr PropertyCallSpec kRefuseEach = callSpec(&NotAllowed_Str, kEach);
  static constexpr PropertyCallSpec kRefuseOne = callSpec(&NotAllowed_Str, kOne);
  static constexpr PropertyCallSpec kUnbuiltOne = callSpec(&NotImplemented_Str, kOne);
  static constexpr PropertyCallSpec kReadOnlyListing = callSpec(&ListingIsReadOnly_Str, kOne);

  // A row holds the set call, the get call and the item name, then optionally how the name is
  // matched. Setters that replace one board's data mostly use kOne beside a getter with kEach. The
  // scan descriptors need two rows per version: "scandescriptor_v2" for the bare name and
  // "scandescriptor_v2/" as a prefix for names such as "scandescriptor_v2/buffer1". The slash
  // keeps the prefix row from taking other names that merely start alike.
  static constexpr PropertyTableEntry kBoardInfoRows[] = {
      {kRefuseEach, callSpec(&GetBoardTypeInfoBoardName_Str, kEach), "boardname"},
      {callSpec(&SetBoardTypeInfoSerialNumber_Str, kOne), callSpec(&GetBoardTypeInfoSerialNumber_Str, kEach),
       "serialnumber"},
      {kRefuseEach, callSpec(&GetBoardTypeInfoBoardAssembly_Str, kEach), "boardassembly"},
      {callSpec(&SetBoardTypeInfoBaseModel_Str, kOne), callSpec(&GetBoardTypeInfoBaseModel_Str, kEach), "basemodel"},
      {callSpec(&SetBoardTypeInfoBaseVersion_Str, kOne), callSpec(&GetBoardTypeInfoBaseVersion_Str, kEach),
       "baseversion"},
      {kRefuseEach, callSpec(&GetBoardTypeInfoBaseFWRevision_Str, kEach), "basefwrevision"},
      {callSpec(&SetBoardTypeInfoConnectorPanelModel_Str, kOne),
       callSpec(&GetBoardTypeInfoConnectorPanelModel_Str, kEach), "conmodel"},
      {callSpec(&SetBoardTypeInfoConnectorPanelVersion_Str, kOne),
       callSpec(&GetBoardTypeInfoConnectorPanelVersion_Str, kEach), "conversion"},
      {kRefuseEach, callSpec(&GetSystemInfoChassisName_Str, kEach), "chassisname"},
      {kRefuseEach, callSpec(&GetSystemInfoChassisNo_Str, kEach), "chassisno"},
      {kRefuseEach, callSpec(&GetSystemInfoPCIBusNo_Str, kEach), "pcibusno"},
      {kRefuseEach, callSpec(&GetSystemInfoDevNo_Str, kEach), "devno"},
      {kRefuseEach, callSpec(&GetSystemInfoSlotNo_Str, kEach), "slotno"},
      {kRefuseEach, callSpec(&GetBoardPropertiesXML_Str, kEach), "boardproperties"},
      // One file per call: all boards would write into the same file.
      {kRefuseOne, callSpec(&GetBoardPropertiesXMLFile_Str, kOne), "boardpropertiesfile"},
      {callSpec(&SetBaseEEPromXML_Str, kOne), callSpec(&GetBaseEEPromXML_Str, kEach), "baseeeprom"},
      {callSpec(&SetBaseEEPromXMLFile_Str, kOne), callSpec(&GetBaseEEPromXMLFile_Str, kOne), "baseeepromfile"},
      {kUnbuiltOne, callSpec(&NotImplementedGet_Str, kOne), "baseeeprombinfile"},
      {kUnbuiltOne, callSpec(&NotImplementedGet_Str, kOne), "baseeepromzipfile"},
      {kUnbuiltOne, callSpec(&GetBaseEEPromBaseCalXML_Str, kEach), "baseeeprom/basecal"},
      {kUnbuiltOne, callSpec(&GetBaseEEPromSelfCalXML_Str, kEach), "baseeeprom/selfcal"},
      {kUnbuiltOne, callSpec(&GetBaseEEPromSelfCalDocXML_Str, kEach), "baseeepromselfcal"},
      {callSpec(&SetConEEPromXML_Str, kOne), callSpec(&GetConEEPromXML_Str, kEach), "coneeprom"},
      {callSpec(&SetConEEPromXMLFile_Str, kOne), callSpec(&GetConEEPromXMLFile_Str, kOne), "coneepromfile"},
      {kUnbuiltOne, callSpec(&GetConEEPromBinFile_Str, kOne), "coneeprombinfile"},
      {kUnbuiltOne, callSpec(&GetConEEPromZipFile_Str, kOne), "coneepromzipfile"},
      {kRefuseEach, callSpec(&GetBaseBoardTemperature_Str, kEach), "BaseTemp"},
      {kRefuseEach, callSpec(&GetConBoardTemperature_Str, kEach), "ConTemp"},
      {kRefuseEach, callSpec(&GetFpgaTemperature_Str, kEach), "FpgaTemp"},
      {kRefuseEach, callSpec(&GetCPUTemperature_Str, kEach), "CPUTemp"},
      {callSpec(&SetBoardConfigXML_Str, kOne), callSpec(&GetBoardConfigXML_Str, kEach), "config"},
      {callSpec(&SetBoardConfigXMLFile_Str, kOne), callSpec(&GetBoardConfigXMLFile_Str, kOne), "configfile"},
      {callSpec(&SetLastBoardConfigXML_Str, kOne), callSpec(&GetLastBoardConfigXML_Str, kEach), "lastconfig"},
      {kRefuseOne, callSpec(&GetLastBoardConfigXMLFile_Str, kOne), "lastconfigfile"},
      {callSpec(&SetDefaultBoardConfigXML_Str, kOne), callSpec(&GetDefaultBoardConfigXML_Str, kEach), "defaultconfig"},
      {kRefuseOne, callSpec(&GetDefaultBoardConfigXMLFile_Str, kOne), "defaultconfigfile"},
      {kRefuseOne, callSpec(&GetBoardConfigResultXML_Str, kOne), "configresult"},
      {kRefuseOne, callSpec(&GetBoardConfigResultXMLFile_Str, kOne), "configresultfile"},
      {callSpec(&SetGroupAI_Str, kEach), callSpec(&GetGroupAI_Str, kEach), "groupai"},
      {callSpec(&SetGroupARef_Str, kEach), callSpec(&GetGroupARef_Str, kEach), "grouparef"},
      {callSpec(&SetGroupCNT_Str, kEach), callSpec(&GetGroupCNT_Str, kEach), "groupcnt"},
      {callSpec(&SetGroupBoardCNT_Str, kEach), callSpec(&GetGroupBoardCNT_Str, kEach), "groupbdcnt"},
      {callSpec(&SetGroupDiscret_Str, kEach), callSpec(&GetGroupDiscret_Str, kEach), "groupdiscret"},
      {callSpec(&SetUartData_Str, kEach), callSpec(&NotAllowedGet_Str, kEach), "WriteUart"},
      {kRefuseEach, callSpec(&GetUartLine_Str, kEach), "ReadUart"},
      {kRefuseEach, callSpec(&GetBoardXMLKey_Str, kEach), "key"},
      {kNoCall, callSpec(&GetBoardScanDescriptorV1_Str, kEach), "scandescriptor"},
      {kNoCall, callSpec(&GetBoardScanDescriptorV2_Str, kEach), "scandescriptor_v2/", kMatchPrefix},
      {kNoCall, callSpec(&GetBoardScanDescriptorV2_Str, kEach), "scandescriptor_v2"},
      {kNoCall, callSpec(&GetBoardScanDescriptorV3_Str, kEach), "scandescriptor_v3/", kMatchPrefix},
      {kNoCall, callSpec(&GetBoardScanDescriptorV3_Str, kEach), "scandescriptor_v3"},
      {callSpec(&SetBoardBaseModel_Str, kOne), kNoCall, "rebase"},
      {callSpec(&SetBoardInfoPTPMacAddress_Str, kEach), callSpec(&GetBoardInfoPTPMacAddress_Str, kEach),
       "ptpmacaddress"},
      {callSpec(&SetBoardInfoClockCompensationValue_Str, kEach),
       callSpec(&GetBoardInfoClockCompensationValue_Str, kEach), "clockcompensationvalue"},
  };
  // These handlers get the selector unexpanded through kPass. The "default/" row matches by
  // prefix, so one row serves all names below it.
  static constexpr PropertyTableEntry kBaseListingRows[] = {
      {kNoCall, callSpec(&GetBaseEEPROMEntriesShort_Str, kPass), "entriesshort"},
      {kNoCall, callSpec(&GetBaseEEPROMEntries_Str, kPass), "entries"},
      {kNoCall, callSpec(&GetBaseEEPROMDefault_Str, kPass), "default/", kMatchPrefix},
  };
  static constexpr PropertyTableEntry kConListingRows[] = {
      {kNoCall, callSpec(&GetConEEPROMEntries_Str, kPass), "entries"},
      {kNoCall, callSpec(&GetConEEPROMDefault_Str, kPass), "default/", kMatchPrefix},
  };
  // Reading and writing are two items with one direction each, unlike the board items, where one
  // name usually serves both.
  static constexpr PropertyTableEntry kDeviceEEPromRows[] = {
      {kNoCall, callSpec(&GetDeviceEEPROM_Str, kPass), "read"},
      {callSpec(&SetDeviceEEPROM_Str, kPass), kNoCall, "write"},
  };
  // A set on these listings reaches a handler that answers ERR_COMMAND_NOT_ALLOWED, whereas the
  // EEPROM listings above have no set handler at all.
  static constexpr PropertyTableEntry kKey2NameRows[] = {
      {kReadOnlyListing, callSpec(&GetKey2NameEntries_Str, kOne), "entries"},
      {kReadOnlyListing, callSpec(&GetKey2NameRaw_Str, kOne), "raw"},
  };
  static constexpr PropertyTableEntry kListingRows[] = {
      {kReadOnlyListing, callSpec(&GetListingRaw_Str, kOne), "raw"},
  };
  static constexpr PropertyTableEntry kCrossBoardRows[] = {
      {kNoCall, callSpec(&GetCrossBoardSamplingRates_Str, kOne), "", kMatchExact, 1},
  };
  static constexpr PropertyTableEntry kPeripheralRows[] = {
      {kNoCall, callSpec(&GetPeripheralEntries_Str, kPass), "entries"},
      {kNoCall, callSpec(&GetPeripheralDefault_Str, kPass), "default/", kMatchPrefix},
  };
  static constexpr PropertyTableEntry kEnclosureListingRows[] = {
      {kReadOnlyListing, callSpec(&GetEnclosureListingRaw_Str, kOne), "raw"},
  };
  static constexpr PropertyTableEntry kEncKey2NameRows[] = {
      {kReadOnlyListing, callSpec(&GetEncKey2NameEntries_Str, kOne), "entries"},
      {kReadOnlyListing, callSpec(&GetEncKey2NameRaw_Str, kOne), "raw"},
  };
  static constexpr PropertyTableEntry kFolderRows[] = {
      {kNoCall, callSpec(&GetApiPath_Str, kOne), "path", kMatchExact, 1},
  };
  // Each table is bound to its own target kind, so names such as "entries" and "raw" can recur in
  // several tables without a clash. A new table also needs its line here, or its items stay
  // unregistered.
  tables.add(TargetKind::BoardInfo, kBoardInfoRows);
  tables.add(TargetKind::ListingBaseEEPROM, kBaseListingRows);
  tables.add(TargetKind::ListingConEEPROM, kConListingRows);
  tables.add(TargetKind::DeviceEEPROM, kDeviceEEPromRows);
  tables.add(TargetKind::ListingKey2Name, kKey2NameRows);
  tables.add(TargetKind::ListingRaw, kListingRows);
  tables.add(TargetKind::CrossBoardSamplingRates, kCrossBoardRows);
  tables.add(TargetKind::ListingPeripherals, kPeripheralRows);
  tables.add(TargetKind::EnclosureListingRaw, kEnclosureListingRows);
  tables.add(TargetKind::EnclosureListingKey2Name, kEncKey2NameRows);
  tables.add(TargetKind::SystemFolder, kFolderRows);
}
