// The identity items of the board-information table: the type words of the
// board record, the serial number of the base EEPROM document, the board's
// key in the board listing and its property document. The type-word and
// serial-number setters change only what is in memory; the description
// lookup reads the words, the EEPROM items store the document.
#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "DocumentCache.h"
#include "KorvaBoardMgr.h"
#include "ListingKeys.h"
#include "XMLSupport.h"
#include "boardInfoSystemInfo.h"
#include "signatures/ConfigDocumentSignatures.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "xpugi/copy.h"
#include "xpugi/serialize.h"
#include "xpugi/serialize_without.h"
#include "xpugi/text.h"

namespace {

bool isIdentityBoard(int nBoardNo) { return nBoardNo >= 0 && nBoardNo <= kVirtualBoardIndex; }

constexpr const char* kSerialNumberPath = "BoardInfo/SerialNumber";

// A type word as the C library's strtoul with base 0 reads it, in 64 bits
// whatever the platform's long, so that a value beyond 32 bits is held at
// 0xFFFFFFFF instead of wrapping.
std::uint32_t typeWordOf(const char* text) {
  const unsigned long long value = std::strtoull(text, nullptr, 0);
  return value > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<std::uint32_t>(value);
}

std::uint32_t BOARD_TYPE_INFO::*const kWordBaseModel = &BOARD_TYPE_INFO::BaseModel;
std::uint32_t BOARD_TYPE_INFO::*const kWordBaseVersion = &BOARD_TYPE_INFO::BaseVersion;
std::uint32_t BOARD_TYPE_INFO::*const kWordBaseFwRevision = &BOARD_TYPE_INFO::BaseFWRevision;
std::uint32_t BOARD_TYPE_INFO::*const kWordConModel = &BOARD_TYPE_INFO::ConModel;
std::uint32_t BOARD_TYPE_INFO::*const kWordConVersion = &BOARD_TYPE_INFO::ConVersion;

// One getter per word and format: the word in upper-case hexadecimal.
int getTypeWord(const char* name, int nBoardNo, int nChannelNo, std::string& sval, std::uint32_t BOARD_TYPE_INFO::*word,
                const char* format) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, nBoardNo, nChannelNo, sval);
  if (!isIdentityBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  sval = fmt::format(fmt::runtime(format), g_boardProps[nBoardNo].TypeInfo.*word);
  return ERR_NONE;
}

int setTypeWord(int nBoardNo, const char* String, std::uint32_t BOARD_TYPE_INFO::*word) {
  if (!isIdentityBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!String) return ERR_PARAM_INVALID;
  g_boardProps[nBoardNo].TypeInfo.*word = typeWordOf(String);
  return ERR_NONE;
}

pugi::xml_node serialNumberNode(int nBoardNo) {
  const std::shared_ptr<pugi::xml_document> base = getBoardMgr().part<BoardFacetAccess>(nBoardNo)->getBaseE2PromXML();
  return base ? selectXPathNode(base->document_element(), kSerialNumberPath) : pugi::xml_node();
}

}  // namespace

int GetBoardTypeInfoBaseModel_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getTypeWord("GetBoardTypeInfoBaseModel_Str", nBoardNo, nChannelNo, sval, kWordBaseModel, "{:X}");
}
int GetBoardTypeInfoBaseVersion_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getTypeWord("GetBoardTypeInfoBaseVersion_Str", nBoardNo, nChannelNo, sval, kWordBaseVersion, "{:X}");
}
int GetBoardTypeInfoBaseFWRevision_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getTypeWord("GetBoardTypeInfoBaseFWRevision_Str", nBoardNo, nChannelNo, sval, kWordBaseFwRevision, "{:X}");
}
int GetBoardTypeInfoConnectorPanelModel_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getTypeWord("GetBoardTypeInfoConnectorPanelModel_Str", nBoardNo, nChannelNo, sval, kWordConModel, "{:08X}");
}
int GetBoardTypeInfoConnectorPanelVersion_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  return getTypeWord("GetBoardTypeInfoConnectorPanelVersion_Str", nBoardNo, nChannelNo, sval, kWordConVersion,
                     "{:04X}");
}

int SetBoardTypeInfoBaseModel_Str(int nBoardNo, int, const char* String) {
  return setTypeWord(nBoardNo, String, kWordBaseModel);
}
int SetBoardTypeInfoBaseVersion_Str(int nBoardNo, int, const char* String) {
  return setTypeWord(nBoardNo, String, kWordBaseVersion);
}
int SetBoardTypeInfoConnectorPanelModel_Str(int nBoardNo, int, const char* String) {
  return setTypeWord(nBoardNo, String, kWordConModel);
}
int SetBoardTypeInfoConnectorPanelVersion_Str(int nBoardNo, int, const char* String) {
  return setTypeWord(nBoardNo, String, kWordConVersion);
}

int GetBoardTypeInfoSerialNumber_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardTypeInfoSerialNumber_Str",
                                       nBoardNo, nChannelNo, sval);
  // An index outside the found boards reaches the empty board, which has
  // no document.
  const pugi::xml_node serial = serialNumberNode(nBoardNo);
  if (!serial) return ERR_INTERNAL_ERROR;
  sval = xpugi::getText(serial);
  return ERR_NONE;
}

int SetBoardTypeInfoSerialNumber_Str(int nBoardNo, int, const char* String) {
  if (!isIdentityBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  if (!String) return ERR_PARAM_INVALID;
  const pugi::xml_node serial = serialNumberNode(nBoardNo);
  if (!serial) return ERR_INTERNAL_ERROR;
  // An empty text leaves the number as it is.
  xpugi::setText(serial, String);
  return ERR_NONE;
}

int GetBoardTypeInfoBoardAssembly_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardTypeInfoBoardAssembly_Str",
                                       nBoardNo, nChannelNo, sval);
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

int SetBoardBaseModel_Str(int nBoardNo, int, const char* String) {
  korva_trace::BoardTextSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "SetBoardBaseModel_Str", nBoardNo,
                                          String);
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

int GetBoardXMLKey_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardXMLKey_Str", nBoardNo,
                                       nChannelNo, sval);
  if (!isIdentityBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  sval.clear();
  const pugi::xml_document* listing = getBoardListingDocument();
  if (!listing) return ERR_INTERNAL_ERROR;
  const BOARD_TYPE_INFO& type = g_boardProps[nBoardNo].TypeInfo;
  const pugi::xml_node key = Key2NodeBoard(
      listing->document_element(), fmt::format("{:08X}", type.ConModel), fmt::format("{:08X}", type.BaseModel),
      fmt::format("{:05X}", type.BaseVersion), fmt::format("{:08X}", type.FeatureSet));
  if (!key) return ERR_INTERNAL_ERROR;
  pugi::xml_document document;
  xpugi::appendCopy(document, key, true);
  sval = xpugi::documentToString(document, false);
  return ERR_NONE;
}

int GetBoardPropertiesXML_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardPropertiesXML_Str", nBoardNo,
                                       nChannelNo, sval);
  const std::shared_ptr<pugi::xml_document> properties =
      getBoardMgr().part<BoardDocuments>(nBoardNo)->getPropertiesXMLShared();
  if (!properties) return ERR_PARAM_INVALID;
  // The host's text leaves out the board's check definitions; printed
  // from the shared document itself, which other threads may read at the
  // same time.
  const pugi::xml_document& document = *properties;
  sval = xpugi::documentToStringWithout(document, document.document_element().child("Variable"));
  return ERR_NONE;
}

int GetBoardPropertiesXMLFile_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBoardPropertiesXMLFile_Str", nBoardNo,
                                       nChannelNo, sval);
  const std::shared_ptr<pugi::xml_document> properties =
      getBoardMgr().part<BoardDocuments>(nBoardNo)->getPropertiesXMLShared();
  if (!properties || hasParentSegment(sval)) return ERR_PARAM_INVALID;
  // The file keeps the mode the process's file-creation mask gives it, as
  // the configuration files do.
  const bool written = SaveXML(*properties, sval, false, XmlFileAccess::ProcessMask);
  sval.clear();
  return written ? ERR_NONE : ERR_INTERNAL_ERROR;
}
