// Enclosure string command handlers and their property rows.
#include "EnclosureCommands.h"

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BridgeAccess.h"
#include "DataFolders.h"
#include "EnclosurePropertyXML.h"
#include "KorvaBoardMgr.h"
#include "KorvaConfig.h"
#include "KorvaEnclosureMgr.h"
#include "TraceArguments.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "plat/registry.h"
#include "plat/system.h"
#include "signatures/EnclosureSignatures.h"

namespace {

namespace fs = std::filesystem;

#define ENCLOSURE_GETTER_TRACE(name) \
  korva_trace::EnclosureGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name, nEnclosureNo, nItemNo, sval)

constexpr char kRedirectKey[] = "enclosure_e2prom/redirect_file";
constexpr char kEnclosureInfoKey[] = "Software\\VELMARIS\\VEMA2EnclosureInfo";
constexpr char kEnclosureInfoValue[] = "EEPromContent";

// The stored identification copy (64-bit view).
bool writeStoredCopy(const void* data, std::size_t length) {
  plat::HKEY key = nullptr;
  if (plat::RegCreateKeyExA(plat::HKEY_LOCAL_MACHINE, kEnclosureInfoKey, plat::KEY_WRITE | plat::KEY_WOW64_64KEY,
                            &key) != plat::ERROR_SUCCESS)
    return false;
  bool ok = plat::RegSetValueExA(key, kEnclosureInfoValue, plat::REG_NONE, data, static_cast<plat::DWORD>(length)) ==
            plat::ERROR_SUCCESS;
  plat::RegCloseKey(key);
  return ok;
}

bool clearStoredCopy() {
  plat::HKEY key = nullptr;
  if (plat::RegOpenKeyExA(plat::HKEY_LOCAL_MACHINE, kEnclosureInfoKey, 0, plat::KEY_ALL_ACCESS | plat::KEY_WOW64_64KEY,
                          &key) != plat::ERROR_SUCCESS)
    return false;
  plat::LSTATUS status = plat::RegDeleteValueA(key, kEnclosureInfoValue);
  plat::RegCloseKey(key);
  if (status == plat::ERROR_SUCCESS) return true;
  const std::string text = fmt::format("{} failed with error {}: {}", "clearRegistryContent", status,
                                       plat::errorText(static_cast<plat::DWORD>(status)));
  plat::MessageBoxA(text.c_str(), "Error", 0);
  return false;
}

// The EEPROM source kind of documents the library changed itself.
constexpr std::int32_t kChangedDocumentSource = 4;

// The controller board of a controller enclosure: the first board, in
// board order, of archetype 13, 14, 15 or 18 (13 to 15 only on internal
// segment 1) that holds a base and a self-calibration EEPROM document. The
// EncIdentData element replaces those below the root of a copy of its base
// document; both copies go back to the board and the base EEPROM is
// written (100011 from the seam while the EEPROM writer is not part of the
// library). 260104 when there is no such board.
int storeInControllerBoard(const pugi::xml_node& encIdentData) {
  for (std::int32_t board = 0; board < g_boardCount; ++board) {
    const std::int32_t archetype = getBoardMgr().part<BoardIdentity>(board)->getArchetype();
    if (archetype != 13 && archetype != 14 && archetype != 15 && archetype != 18) continue;
    if (archetype != 18 && g_boardProps[board].SystemInfo.BoardInternalSegmentNo != 1) continue;
    const std::shared_ptr<BoardFacetAccess> candidate = getBoardMgr().part<BoardFacetAccess>(board);
    std::shared_ptr<pugi::xml_document> baseCopy = candidate->cloneBaseE2PromXML();
    std::shared_ptr<pugi::xml_document> selfCalCopy = candidate->cloneSelfCalE2PromXML();
    if (!baseCopy || !selfCalCopy) continue;

    pugi::xml_node root = baseCopy->document_element();
    while (pugi::xml_node old = root.child("EncIdentData")) root.remove_child(old);
    root.append_copy(encIdentData);
    candidate->setBaseE2PromXML(std::move(baseCopy), kChangedDocumentSource);
    candidate->setSelfCalE2PromXML(std::move(selfCalCopy), kChangedDocumentSource);
    return korva_seams::BaseEEProm2EEProm(board);
  }
  KORVA_LOG(LogOnError, "No controller board EEPROM can take the enclosure identification");
  return ERROR_EEPROM_WRITE_FAILED;
}

// The enclosure types the identification image can hold.
constexpr long long kMinEncType = 0;
constexpr long long kMaxEncType = 15;

// The entry of a valid enclosure number, else null (answered with 256).
KorvaEnclosure* entryOf(int nEnclosureNo) {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  if (nEnclosureNo < 0 || !mgr.isValidEnclosure(static_cast<std::uint32_t>(nEnclosureNo))) return nullptr;
  return &mgr.getEnclosure(static_cast<std::size_t>(nEnclosureNo));
}

bool hasValue(const char* sval) { return sval && *sval; }

// A whole-text hexadecimal number, an optional 0x in front.
bool parseHex(const char* text, std::uint32_t& value) {
  if (!hasValue(text)) return false;
  if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
  const char* p = text;
  while (*p && std::isxdigit(static_cast<unsigned char>(*p))) ++p;
  if (p == text || *p || p - text > 8) return false;
  value = static_cast<std::uint32_t>(std::strtoul(text, nullptr, 16));
  return true;
}

// An optional sign, then digits to the end.
bool parseDecimal(const char* text, long long& value) {
  if (!hasValue(text)) return false;
  const char* p = text + ((*text == '+' || *text == '-') ? 1 : 0);
  if (!*p) return false;
  for (const char* q = p; *q; ++q)
    if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
  errno = 0;
  value = std::strtoll(text, nullptr, 10);
  return errno == 0 && value >= INT32_MIN && value <= INT32_MAX;
}

std::string documentText(const pugi::xml_document& doc) {
  struct Writer : pugi::xml_writer {
    std::string text;
    void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
  } writer;
  doc.save(writer, "", pugi::format_raw);
  return writer.text;
}

int setDocument(KorvaEnclosure& entry, std::shared_ptr<pugi::xml_document> doc) {
  entry.propertyDocument = std::move(doc);
  return ERR_NONE;
}

bool isInside(const fs::path& path, const fs::path& folder) {
  auto [f, p] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
  return f == folder.end();
}

int getNone(int, int, std::string&) { return ERR_COMMAND_INVALID; }
int setNone(int, int, const char*) { return ERR_COMMAND_INVALID; }

}  // namespace

int resolveEnclosureFile(const std::string& requested, std::string& path) {
  if (requested.empty()) return ERR_PARAM_INVALID;
  std::string dataFolder, systemXml;
  if (getDataFolder(dataFolder) != 0 || getSystemXMLFolder(systemXml) != 0) return ERR_PARAM_INVALID;
  const fs::path given(requested);
  std::error_code ec;
  fs::path candidate;
  if (given.has_filename() && given.filename() == given && given != "." && given != "..")
    candidate = fs::path(systemXml) / given;
  else if (given.is_absolute())
    candidate = given;
  else
    return ERR_PARAM_INVALID;
  // Resolve "..", and links of the parts that exist, before comparing.
  const fs::path resolved = fs::weakly_canonical(candidate, ec);
  const fs::path root = fs::weakly_canonical(dataFolder, ec);
  if (ec || !isInside(resolved, root) || resolved == root) return ERR_PARAM_INVALID;
  path = resolved.string();
  return ERR_NONE;
}

int checkEnclosureNumber(std::vector<int32_t>& list, int32_t enclosure, int32_t) {
  list.clear();
  if (static_cast<std::uint32_t>(enclosure) >= getEnclosureMgr().getEnclosureCount()) return ERR_ENCLOSURE_NO_NOT_VALID;
  list.push_back(enclosure);
  return ERR_NONE;
}

// --- getters --------------------------------------------------------------

int GetEnclosurePropertiesXML_Str(int nEnclosureNo, int nItemNo, std::string& sval) {
  ENCLOSURE_GETTER_TRACE("GetEnclosurePropertiesXML_Str");
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  if (!e->propertyDocument) return ERR_PARAM_INVALID;
  sval = documentText(*e->propertyDocument);
  return ERR_NONE;
}

int GetEnclosurePropertiesXMLFile_Str(int nEnclosureNo, int nItemNo, std::string& sval) {
  ENCLOSURE_GETTER_TRACE("GetEnclosurePropertiesXMLFile_Str");
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  if (!e->propertyDocument) return ERR_PARAM_INVALID;
  std::string path;
  if (resolveEnclosureFile(sval, path) != ERR_NONE) {
    KORVA_TRACE_LOG(trace, LogOnError, "Enclosure description file outside the data folders refused");
    return ERR_PARAM_INVALID;
  }
  if (!e->propertyDocument->save_file(path.c_str())) {
    KORVA_TRACE_LOG(trace, LogOnError, "Unknwon Error at saving file");
    return ERR_INTERNAL_ERROR;
  }
  return ERR_NONE;
}

int GetEnclosurePropertySync_Str(int nEnclosureNo, int nItemNo, std::string& sval) {
  ENCLOSURE_GETTER_TRACE("GetEnclosurePropertySync_Str");
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  sval = syncNameFromCode(e->Sync);
  return ERR_NONE;
}

int GetEnclosureXMLKey_Str(int nEnclosureNo, int nItemNo, std::string& sval) {
  ENCLOSURE_GETTER_TRACE("GetEnclosureXMLKey_Str");
  if (!entryOf(nEnclosureNo)) return ERR_BOARD_NOT_FOUND;
  // The KEY as a document of its own.
  const pugi::xml_node key = Key2NodeEnclosure(nEnclosureNo);
  if (!key) return ERR_INTERNAL_ERROR;
  pugi::xml_document doc;
  doc.append_copy(key);
  sval = documentText(doc);
  return ERR_NONE;
}

int GetEnclosureName_Str(int nEnclosureNo, int nItemNo, std::string& sval) {
  ENCLOSURE_GETTER_TRACE("GetEnclosureName_Str");
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  sval = fmt::format("{:08X}", e->EncName);
  return ERR_NONE;
}

int GetEnclosureDisplayName_Str(int nEnclosureNo, int nItemNo, std::string& sval) {
  ENCLOSURE_GETTER_TRACE("GetEnclosureDisplayName_Str");
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  sval = e->DisplayName;
  return ERR_NONE;
}

int GetEnclosureOption_Str(int nEnclosureNo, int nItemNo, std::string& sval) {
  ENCLOSURE_GETTER_TRACE("GetEnclosureOption_Str");
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  sval = fmt::format("{:08X}", e->EncOptId);
  return ERR_NONE;
}

int GetEnclosureMaxUserData_Str(int nEnclosureNo, int nItemNo, std::string& sval) {
  ENCLOSURE_GETTER_TRACE("GetEnclosureMaxUserData_Str");
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  int size = 0;
  // The enclosure's own bridge, by the handle the walk gave it.
  if (int result = getBridgeUserDataSize(e->GetEncHandle(), size); result != 0) return result;
  sval = std::to_string(size);
  return ERR_NONE;
}

int GetEnclosureType_Str(int nEnclosureNo, int, std::string& sval) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  sval = std::to_string(e->EncType);
  return ERR_NONE;
}

int GetEnclosureVersion_Str(int nEnclosureNo, int, std::string& sval) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  sval = std::to_string(e->EncVersion);
  return ERR_NONE;
}

int GetEnclosureClear_Str(int nEnclosureNo, int, std::string&) {
  return entryOf(nEnclosureNo) ? ERR_NOT_SUPPORTED_FUNCTION : ERR_BOARD_NOT_FOUND;
}

int GetEnclosureOptionValue_Str(const TargetInfo& target, const TargetInfo&, const char* item, std::string& sval) {
  KorvaEnclosure* e = entryOf(target.nNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  const std::int32_t code =
      getEnclosureMgr().getOptionCodeByName(static_cast<std::size_t>(target.nNo), item ? item : "");
  auto it = std::find_if(e->options.begin(), e->options.end(), [&](const EncOption& o) { return o.type == code; });
  if (it == e->options.end()) {
    sval.clear();
    return WARNING_UNMAPPABLE_VALUE;
  }
  // An option without words (added from the vocabulary) answers its value.
  sval = std::to_string(it->words.empty() ? it->value : it->words.front());
  return ERR_NONE;
}

// --- setters --------------------------------------------------------------

int SetEnclosurePropertiesXML_Str(int nEnclosureNo, int, const char* sval) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  if (!hasValue(sval)) return ERR_PARAM_INVALID;
  auto doc = std::make_shared<pugi::xml_document>();
  if (!doc->load_string(sval)) return ERROR_BASE_EEPROM_READ;
  return setDocument(*e, std::move(doc));
}

int SetEnclosurePropertiesXMLFile_Str(int nEnclosureNo, int, const char* sval) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  if (!hasValue(sval)) return ERR_PARAM_INVALID;
  std::string path;
  if (resolveEnclosureFile(sval, path) != ERR_NONE) {
    KORVA_LOG(LogOnError, "Enclosure description file outside the data folders refused");
    return ERR_PARAM_INVALID;
  }
  auto doc = std::make_shared<pugi::xml_document>();
  if (!doc->load_file(path.c_str())) return ERROR_BASE_EEPROM_READ;
  return setDocument(*e, std::move(doc));
}

int SetEnclosureName_Str(int nEnclosureNo, int, const char* sval) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  return parseHex(sval, e->EncName) ? ERR_NONE : ERR_PARAM_INVALID;
}

int SetEnclosureDisplayName_Str(int nEnclosureNo, int, const char* sval) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  e->DisplayName = sval ? sval : "";
  return ERR_NONE;
}

int SetEnclosureOption_Str(int nEnclosureNo, int, const char* sval) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  return parseHex(sval, e->EncOptId) ? ERR_NONE : ERR_PARAM_INVALID;
}

int SetEnclosureType_Str(int nEnclosureNo, int, const char* sval) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  long long v = 0;
  if (!parseDecimal(sval, v)) return ERR_PARAM_INVALID;
  // The identification image keeps the type in four bits: a wider value
  // would be stored as another type with another layout.
  if (v < kMinEncType || v > kMaxEncType) return ERR_PARAM_INVALID;
  e->EncType = static_cast<std::int32_t>(v);
  return ERR_NONE;
}

int SetEnclosureVersion_Str(int nEnclosureNo, int, const char* sval) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  long long v = 0;
  if (!parseDecimal(sval, v)) return ERR_PARAM_INVALID;
  e->EncVersion = static_cast<std::int32_t>(v);
  return ERR_NONE;
}

int SetEnclosureRegenXML_Str(int nEnclosureNo, int, const char*) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  e->SerialNumber = 0;
  e->UserData.clear();
  return renewEnclosurePropertyXML(nEnclosureNo);
}

int SetEnclosureStoreData_Str(int nEnclosureNo, int, const char*) {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  if (!e->propertyDocument) return ERR_INTERNAL_ERROR;

  EncIdentData record;
  record.Name = e->DisplayName;
  record.EncName = e->EncName;
  record.EncOptId = e->EncOptId;
  if (const EnclosureOptionTable* table = mgr.findOptionTable(static_cast<std::size_t>(nEnclosureNo)))
    e->addVocabularyOptions(*table);
  record.Options = e->options;
  record.EncType = e->EncType;
  record.EncVersion = e->EncVersion;
  record.BusNumber = e->BusNumber;
  record.DevNumber = e->DevNumber;
  record.MaxNettoSize = e->MaxNettoSize;
  record.PhysByteOffset = e->PhysByteOffset;

  pugi::xml_node root = e->propertyDocument->document_element();
  if (!root) return ERR_INTERNAL_ERROR;
  pugi::xml_node serial = root.child("EnclosureInfo").child("SerialNumber");
  if (!serial) return ERR_INTERNAL_ERROR;
  unsigned value = 0xFFFFFFFFu;
  if (std::sscanf(serial.text().get(), "%X", &value) != 1) value = 0xFFFFFFFFu;
  record.SerialNumber = value;
  pugi::xml_node userData = root.child("EnclosureInfo").child("UserData");
  if (!userData) return ERR_INTERNAL_ERROR;
  record.UserData = userData.text().get();
  if (record.UserData.size() % 2 != 0) return ERR_INVALID_VALUE;

  pugi::xml_document ident;
  buildEncIdentData(ident, record);

  KorvaConfig& config = KorvaConfig::getInstance();
  if (!config.hasKey(kRedirectKey)) return ERR_NONE;
  const std::string redirect = config.getValue(kRedirectKey);
  auto writeImage = [&]() -> int {
    std::uint8_t image[kImageBytes] = {};
    if (int result = encodeBridgeEEPROM(record, image, sizeof image); result != 0) return result;
    if (!redirect.empty()) {
      std::ofstream(redirect, std::ios::binary | std::ios::trunc)
          .write(reinterpret_cast<const char*>(image), sizeof image);
      return ERR_NONE;
    }
    return writeStoredCopy(image, sizeof image) ? ERR_NONE : ERROR_EEPROM_WRITE_FAILED_ADMIN_ONLY;
  };
  switch (e->EncFamily) {
    case 0:
    case 3:
      return writeImage();
    case 2:
    case 4:
      return storeInControllerBoard(ident.document_element());
    default:
      if (!redirect.empty()) return writeImage();
      return writeBridgeEEPROM(e->GetEncHandle(), record);
  }
}

int SetEnclosureClear_Str(int nEnclosureNo, int, const char*) {
  KorvaEnclosure* e = entryOf(nEnclosureNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  switch (e->EncFamily) {
    case 0:
    case 3:
      return clearStoredCopy() ? ERR_NONE : ERROR_EEPROM_WRITE_FAILED;
    case 4:
      return ERR_NONE;
    default:
      return ERR_NOT_SUPPORTED_FUNCTION;
  }
}

int SetEnclosureOptionValue_Str(const TargetInfo& target, const TargetInfo&, const char* item, const char* sval) {
  KorvaEnclosure* e = entryOf(target.nNo);
  if (!e) return ERR_BOARD_NOT_FOUND;
  const std::string name = item ? item : "";
  if (strcasecmp(name.c_str(), "Clear") == 0) {
    e->options.clear();
    return ERR_NONE;
  }
  const std::int32_t code = getEnclosureMgr().getOptionCodeByName(static_cast<std::size_t>(target.nNo), name);
  long long v = 0;
  if (!parseDecimal(sval, v)) throw std::invalid_argument("enclosure option value is not a number");
  const std::uint16_t word = static_cast<std::uint16_t>(v);
  auto it = std::find_if(e->options.begin(), e->options.end(), [&](const EncOption& o) { return o.type == code; });
  if (it != e->options.end())
    it->words = {word};
  else
    e->options.push_back(EncOption{code, 0, {word}});
  return ERR_NONE;
}

// --- rows -----------------------------------------------------------------

void registerEnclosureProperties(PropertyTableBuilder& tables) {
  static constexpr Fanout kOne{kSelectorRefused, nullptr};
  static constexpr Fanout kEach{kSelectorExpanded, checkEnclosureNumber};
  static const PropertyTableEntry kEnclosureRows[] = {
      {callSpec(&SetEnclosurePropertiesXML_Str, kEach), callSpec(&GetEnclosurePropertiesXML_Str, kEach),
       "enclosureproperties"},
      {callSpec(&SetEnclosurePropertiesXMLFile_Str, kOne), callSpec(&GetEnclosurePropertiesXMLFile_Str, kOne),
       "enclosurepropertiesfile"},
      {callSpec(&setNone, kEach), callSpec(&GetEnclosurePropertySync_Str, kEach), "SYNC"},
      {callSpec(&setNone, kEach), callSpec(&GetEnclosureXMLKey_Str, kEach), "key"},
      {callSpec(&SetEnclosureName_Str, kEach), callSpec(&GetEnclosureName_Str, kEach), "EncName"},
      {callSpec(&SetEnclosureDisplayName_Str, kEach), callSpec(&GetEnclosureDisplayName_Str, kEach), "DisplayName"},
      {callSpec(&SetEnclosureOption_Str, kEach), callSpec(&GetEnclosureOption_Str, kEach), "EncOption"},
      {callSpec(&SetEnclosureRegenXML_Str, kEach), callSpec(&getNone, kEach), "RegenXML"},
      {callSpec(&SetEnclosureStoreData_Str, kOne), callSpec(&getNone, kOne), "StoreData"},
      {callSpec(&setNone, kOne), callSpec(&GetEnclosureMaxUserData_Str, kOne), "MaxUserData"},
      {callSpec(&SetEnclosureType_Str, kOne), callSpec(&GetEnclosureType_Str, kOne), "EncType"},
      {callSpec(&SetEnclosureVersion_Str, kOne), callSpec(&GetEnclosureVersion_Str, kOne), "EncVersion"},
      {callSpec(&SetEnclosureClear_Str, kOne), callSpec(&GetEnclosureClear_Str, kOne), "Clear"},
  };
  static const PropertyTableEntry kOptionRows[] = {
      {callSpec(&SetEnclosureOptionValue_Str, kOne), callSpec(&GetEnclosureOptionValue_Str, kOne), "", kMatchPrefix},
  };
  tables.add(TargetKind::Enclosure, kEnclosureRows);
  tables.add(TargetKind::EnclosureOptions, kOptionRows);
}
