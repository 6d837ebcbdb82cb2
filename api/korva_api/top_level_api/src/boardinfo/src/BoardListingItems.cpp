// The listing items: the digests the driver keeps of the board and
// enclosure listings (EEPROM entries, key tables), the raw listing
// sections, the peripheral devices and the default EEPROM document of one
// entry. They depend on no board and change no document; every selection
// is copied before it is written. Host text is compared in code, never
// built into an XPath expression.
#include <cstdio>
#include <memory>
#include <pugixml.hpp>
#include <set>
#include <string>
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DefaultE2PromLoader.h"
#include "DocumentCache.h"
#include "StringUtils.h"
#include "TargetInfo.h"
#include "boardInfoSystemInfo.h"
#include "korva_core/Seams.h"
#include "signatures/ApiEntrySignatures.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "xpugi/copy.h"
#include "xpugi/serialize.h"

namespace {

using Digest = std::shared_ptr<const pugi::xml_document>;

constexpr std::string_view kDefaultPrefix = "default/";

template <class Seam>
Digest digestOf(Seam& seam) {
  Digest document;
  if (seam(document) != ERR_NONE) return nullptr;
  return document;
}

// The whole digest as document text; 220001 without it.
int digestText(const Digest& document, std::string& sval) {
  if (!document) return ERROR_BASEEEPROM_FILE_NULL;
  sval = xpugi::documentToString(*document, false);
  return ERR_NONE;
}

// A copy of `node` in a document of its own, as element text.
std::string elementText(const pugi::xml_node& node) {
  pugi::xml_document copy;
  xpugi::appendCopy(copy, node, true);
  return xpugi::toString(copy.document_element(), false);
}

std::string trimmedRight(std::string text) {
  const std::size_t end = text.find_last_not_of(" \t\r\n");
  text.erase(end == std::string::npos ? 0 : end + 1);
  return text;
}

// The entry text of a "default/" item: its root, named `rootName` in any
// case, with the two key attributes (trailing white space removed). False
// when the item has no prefix, the text is no XML or a part is missing.
struct EntryKey {
  std::string model;
  std::string version;
};
bool entryKeyOf(const char* item, const char* rootName, const char* modelName, const char* versionName, EntryKey& key) {
  const std::string_view text = item ? item : "";
  if (!StringUtils::startsWithNoCase(text, kDefaultPrefix)) return false;
  pugi::xml_document entry;
  const std::string rest(text.substr(kDefaultPrefix.size()));
  if (!entry.load_string(rest.c_str())) return false;
  const pugi::xml_node root = entry.document_element();
  if (!root || !StringUtils::equalsNoCase(root.name(), rootName)) return false;
  const pugi::xml_attribute model = root.attribute(modelName);
  if (!model) return false;
  key.model = trimmedRight(model.value());
  if (versionName) {
    const pugi::xml_attribute version = root.attribute(versionName);
    if (!version) return false;
    key.version = trimmedRight(version.value());
  }
  return true;
}

// The resolved default document of one listing entry, as document text.
template <bool (DefaultE2PromLoader::*Find)(const std::string&, const std::string&, bool, pugi::xml_node) const>
int defaultEntryText(const EntryKey& key, std::string& sval) {
  const DefaultE2PromLoader loader;
  pugi::xml_document document;
  if (!(loader.*Find)(key.model, key.version, true, document)) return ERR_PARAM_INVALID;
  if (!document.document_element() || !loader.resolveImports(document)) return ERR_INTERNAL_ERROR;
  sval = xpugi::documentToString(document, false);
  return ERR_NONE;
}

// A key table digest on one line: carriage returns, then line feeds,
// become spaces.
int oneLineDigestText(const Digest& document, std::string& sval) {
  if (!document) return ERROR_BASEEEPROM_FILE_NULL;
  std::string text = xpugi::documentToString(*document, false);
  for (const char c : {'\r', '\n'})
    for (char& x : text)
      if (x == c) x = ' ';
  sval = std::move(text);
  return ERR_NONE;
}

// A section of the board listing's root as element text; 100010 without
// listing or section.
int boardListingSection(const char* name, std::string& sval) {
  const pugi::xml_document* listing = getBoardListingDocument();
  const pugi::xml_node section = listing ? listing->document_element().child(name) : pugi::xml_node();
  if (!section) return ERR_INTERNAL_ERROR;
  sval = elementText(section);
  return ERR_NONE;
}

// The first hexadecimal number of a text as "%X" reads it.
bool hexNumberOf(const char* text, unsigned int& value) { return std::sscanf(text, "%X", &value) == 1; }

}  // namespace

std::shared_ptr<pugi::xml_document> makeBaseEEPROMEntriesShort(const pugi::xml_document& entries) {
  auto shortList = std::make_shared<pugi::xml_document>();
  pugi::xml_node root = shortList->append_child("Entries");
  std::set<unsigned int> models;
  for (const pugi::xml_node entry : entries.child("Entries").children("BaseEEPROM")) {
    // An entry whose model does not begin with a hexadecimal number names
    // no model to compare: it is left out.
    unsigned int model = 0;
    const pugi::xml_attribute attribute = entry.attribute("BaseModel");
    if (!attribute || !hexNumberOf(attribute.value(), model)) continue;
    if (models.insert(model).second) root.append_copy(entry);
  }
  return shortList;
}

int GetBaseEEPROMEntries_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBaseEEPROMEntries_Str", nBoardNo,
                                       nChannelNo, sval);
  return digestText(digestOf(korva_seams::baseEEPromEntries), sval);
}

int GetBaseEEPROMEntriesShort_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBaseEEPROMEntriesShort_Str", nBoardNo,
                                       nChannelNo, sval);
  const Digest entries = digestOf(korva_seams::baseEEPromEntries);
  if (!entries) return ERROR_BASEEEPROM_FILE_NULL;
  sval = xpugi::documentToString(*makeBaseEEPROMEntriesShort(*entries), false);
  return ERR_NONE;
}

int GetConEEPROMEntries_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetConEEPROMEntries_Str", nBoardNo,
                                       nChannelNo, sval);
  return digestText(digestOf(korva_seams::conEEPromEntries), sval);
}

int GetBaseEEPROMDefault_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                             std::string& sval) {
  korva_trace::ApiConfigGetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetBaseEEPROMDefault_Str", target.nNo,
                                       subTarget.nNo, item, sval);
  EntryKey key;
  if (!entryKeyOf(item, "BaseEEPROM", "BaseModel", "BaseVersion", key)) return ERR_PARAM_INVALID;
  return defaultEntryText<&DefaultE2PromLoader::findBaseEEPromDefault>(key, sval);
}

int GetConEEPROMDefault_Str(const TargetInfo& target, const TargetInfo& subTarget, const char* item,
                            std::string& sval) {
  korva_trace::ApiConfigGetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetConEEPROMDefault_Str", target.nNo,
                                       subTarget.nNo, item, sval);
  EntryKey key;
  if (!entryKeyOf(item, "ConEEPROM", "ConModel", "ConVersion", key)) return ERR_PARAM_INVALID;
  return defaultEntryText<&DefaultE2PromLoader::findConEEPromDefault>(key, sval);
}

int GetKey2NameEntries_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetKey2NameEntries_Str", nBoardNo,
                                       nChannelNo, sval);
  return oneLineDigestText(digestOf(korva_seams::boardKey2NameEntries), sval);
}

int GetKey2NameRaw_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetKey2NameRaw_Str", nBoardNo,
                                       nChannelNo, sval);
  return boardListingSection("Key2Name", sval);
}

int GetListingRaw_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetListingRaw_Str", nBoardNo, nChannelNo,
                                       sval);
  return boardListingSection("Listing", sval);
}

int GetEncKey2NameEntries_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetEncKey2NameEntries_Str", nBoardNo,
                                       nChannelNo, sval);
  return oneLineDigestText(digestOf(korva_seams::enclosureKey2NameEntries), sval);
}

int GetEncKey2NameRaw_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetEncKey2NameRaw_Str", nBoardNo,
                                       nChannelNo, sval);
  const Digest listing = digestOf(korva_seams::enclosureKey2NameRaw);
  const pugi::xml_node section = listing ? listing->child("EnclosureListing").child("Key2Name") : pugi::xml_node();
  if (!section) return ERR_INTERNAL_ERROR;
  sval = elementText(section);
  return ERR_NONE;
}

int GetPeripheralEntries_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetPeripheralEntries_Str", nBoardNo,
                                       nChannelNo, sval);
  Digest peripherals;
  if (korva_seams::peripheralListing(peripherals) != ERR_NONE || !peripherals) return ERROR_BASEEEPROM_FILE_NULL;
  const pugi::xml_node table = peripherals->child("Peripherals").child("Key2Name");
  sval = table ? elementText(table) : std::string();
  return ERR_NONE;
}

int GetPeripheralDefault_Str(const TargetInfo&, const TargetInfo&, const char* item, std::string& sval) {
  EntryKey key;
  if (!entryKeyOf(item, "DeviceEEPROM", "BaseModel", nullptr, key)) return ERR_PARAM_INVALID;
  Digest peripherals;
  if (korva_seams::peripheralListing(peripherals) != ERR_NONE || !peripherals || !peripherals->document_element())
    return ERR_INTERNAL_ERROR;
  const pugi::xml_node device =
      peripherals->child("Peripherals").child("Listing").find_child([&key](const pugi::xml_node& n) {
        return std::string_view(n.name()) == "PeripheralDevice" && key.model == n.attribute("Model").value();
      });
  const pugi::xml_node eeprom = device.child("EEPROM");
  sval = eeprom ? elementText(eeprom) : std::string();
  return ERR_NONE;
}
