// The firmware listing items: the entry and release history of the listing
// that serve a board's target, the "Firmware" check document, the release
// histories and the listing's file list.
#include <fmt/core.h>
#include <strings.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <pugixml.hpp>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "DocumentCache.h"
#include "FirmwareListing.h"
#include "FirmwareUpdate.h"
#include "FirmwareUpdateItem.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "TraceResultLog.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "uni/singleton.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"

namespace firmware_listing {

std::shared_ptr<pugi::xml_document> firmwareListing() {
  if (!uni::Singleton<DocumentCache>::exists()) return nullptr;
  std::shared_ptr<pugi::xml_document> listing = uni::Singleton<DocumentCache>::getShared()->sharedFirmwareListing();
  return listing && listing->document_element() ? listing : nullptr;
}

bool readHexRevision(const char* text, std::uint32_t& revision) {
  unsigned int value = 0;
  if (text == nullptr || std::sscanf(text, "%X", &value) != 1) return false;
  revision = value;
  return true;
}

namespace {

// A version element's text that selects the entry: empty, or a whole
// hexadecimal number (an optional "0x") equal to 0.
bool isZeroVersion(const pugi::xml_node& version) {
  std::string text = version.child_value();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  if (text.empty()) return true;
  std::size_t at = 0;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) at = 2;
  if (at == text.size()) return false;
  for (; at < text.size(); ++at)
    if (text[at] != '0') return false;
  return true;
}

// "%08X" for the microcontroller's revision, "%04X" for the others.
std::string revisionText(FirmwareTarget target, std::uint32_t revision) {
  return target == FirmwareTarget::MCU ? fmt::format("{:08X}", revision) : fmt::format("{:04X}", revision);
}

FirmwareTarget targetOfKeyword(const std::string& keyword) {
  return strcasecmp(keyword.c_str(), "mcu") == 0 ? FirmwareTarget::MCU : FirmwareTarget::Base;
}

// The listing entries of the board's base model and the keyword's firmware
// type; empty for a keyword other than "base" and "mcu" or without board
// record.
std::string buildFirmwareKeyXPath(int board, const std::string& keyword) {
  const std::shared_ptr<BoardIdentity> identity = getBoardMgr().part<BoardIdentity>(board);
  const BOARD_PROP* record = identity ? identity->getRawBoard() : nullptr;
  if (record == nullptr) return {};
  const char* type = nullptr;
  if (strcasecmp(keyword.c_str(), "base") == 0)
    type = " and contains(Target,'Base') and contains(Type,'FPGA')]";
  else if (strcasecmp(keyword.c_str(), "mcu") == 0)
    type = " and contains(Target,'Base') and contains(Type,'MCU')]";
  else
    return {};
  return fmt::format("//KEY[contains(BaseModel,'{:08X}') {}", record->TypeInfo.BaseModel, type);
}

pugi::xpath_node_set selectFirmwareListingKeys(int board, const std::string& keyword,
                                               const pugi::xml_document& listing) {
  const std::string query = buildFirmwareKeyXPath(board, keyword);
  if (query.empty()) return {};
  try {
    return listing.select_nodes(query.c_str());
  } catch (const pugi::xpath_exception& error) {
    KORVA_LOG(LogOnError, "firmware listing query {} failed: {}", query, error.what());
    return {};
  }
}

// The first entry, in document order, whose version element selects it.
pugi::xml_node pickFirmwareListingKey(const std::string& keyword, const pugi::xpath_node_set& keys) {
  const char* version = strcasecmp(keyword.c_str(), "mcu") == 0 ? "MCUVersion" : "BaseVersion";
  for (const pugi::xpath_node& key : keys)
    if (isZeroVersion(key.node().child(version))) return key.node();
  return {};
}

struct FirmwareChoice {
  pugi::xml_node history;
  std::uint32_t latest = 0;
};

// The release to install: the target revision's History when the entry or
// the caller names one, else the newest release when it is newer than the
// installed firmware (or when forced).
FirmwareChoice selectFirmwareHistory(int board, const std::string& keyword, const pugi::xml_node& key,
                                     std::uint32_t targetRevision, bool targetKnown, bool useRequested, bool force) {
  FirmwareChoice choice;
  pugi::xml_node newest;
  std::uint32_t newestRevision = 0;
  for (const pugi::xml_node& history : key.children("History")) {
    const pugi::xml_attribute attribute = history.attribute("FWRevision");
    std::uint32_t revision = 0;
    if (!attribute || !readHexRevision(attribute.value(), revision)) continue;
    if (targetKnown && revision == targetRevision) {
      choice.history = history;
      choice.latest = revision;
      return choice;
    }
    if (!useRequested && revision > newestRevision) {
      newest = history;
      newestRevision = revision;
      choice.latest = revision;
    }
  }
  if (!newest) return choice;
  std::uint32_t installed = 0;
  const bool installedKnown = getInstalledFirmwareRevision(board, targetOfKeyword(keyword), installed) == ERR_NONE;
  if ((installedKnown && installed < newestRevision) || force) choice.history = newest;
  return choice;
}

}  // namespace

int findFirmwareListingEntry(const pugi::xml_document* listing, int board, const std::string& keyword,
                             std::uint32_t requestedRevision, bool useRequested, bool force,
                             FirmwareListingEntry& entry) {
  if (listing == nullptr) return ERROR_LISTING_FILE_NOT_FOUND;
  const pugi::xpath_node_set keys = selectFirmwareListingKeys(board, keyword, *listing);
  if (keys.empty()) return WARNING_FIRMWARE_MODEL_NOT_FOUND;
  const pugi::xml_node key = pickFirmwareListingKey(keyword, keys);
  if (!key) return WARNING_FIRMWARE_REVISION_NOT_FOUND;
  std::uint32_t targetRevision = requestedRevision;
  bool targetKnown = useRequested;
  if (!useRequested) targetKnown = readHexRevision(key.child_value("FWRevision"), targetRevision);
  entry.type = key.child("Type");
  const FirmwareChoice choice =
      selectFirmwareHistory(board, keyword, key, targetRevision, targetKnown, useRequested, force);
  entry.latest = choice.latest;
  // A requested revision that no release carries is not listed.
  if (!choice.history) return useRequested ? WARNING_FIRMWARE_REVISION_NOT_FOUND : ERR_NONE;
  entry.history = choice.history;
  entry.fileName = xpugi::getText(choice.history.child("FileName"));
  const std::string time = xpugi::getText(choice.history.child("EstimatedUpdateTime"));
  char* end = nullptr;
  const double seconds = std::strtod(time.c_str(), &end);
  entry.estimatedUpdateTime = end != time.c_str() ? seconds : 0.0;
  return entry.fileName.empty() ? WARNING_FIRMWARE_FILE_NOT_FOUND : ERR_NONE;
}

}  // namespace firmware_listing

namespace {

using namespace firmware_listing;

void appendText(pugi::xml_node parent, const char* name, const std::string& text) {
  parent.append_child(name).text().set(text.c_str());
}

int NotAllowed_Set(const TargetInfo&, const TargetInfo&, const char*, const char*) { return ERR_COMMAND_NOT_ALLOWED; }
int NotAllowedListing_Set(int, int, const char*) { return ERR_COMMAND_NOT_ALLOWED; }
int NotAllowed_Get(const TargetInfo&, const TargetInfo&, const char*, std::string&) { return ERR_COMMAND_NOT_ALLOWED; }

int GetFWCheck_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& sval) {
  return checkBoardFirmware(target.nNo, subTarget.text, sval);
}

int GetFWRevision_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, std::string& sval) {
  const int board = target.nNo;
  if (!isBoardIndex(board)) return ERR_BOARD_NOT_FOUND;
  const std::shared_ptr<pugi::xml_document> listing = firmwareListing();
  if (!listing) return ERROR_LISTING_FILE_NOT_FOUND;
  const pugi::xpath_node_set keys = selectFirmwareListingKeys(board, subTarget.text, *listing);
  if (keys.empty()) return WARNING_FIRMWARE_MODEL_NOT_FOUND;
  pugi::xml_document document;
  pugi::xml_node histories = document.append_child("Histories");
  for (const pugi::xml_node& history : pickFirmwareListingKey(subTarget.text, keys).children("History"))
    histories.append_copy(history);
  sval = xpugi::documentToString(document, false);
  return ERR_NONE;
}

int buildFirmwareFileList(pugi::xml_document& document) {
  const std::shared_ptr<pugi::xml_document> listing = firmwareListing();
  if (!listing) return ERR_INTERNAL_ERROR;
  pugi::xml_node files = document.append_child("FileList");
  for (const pugi::xml_node& key : listing->document_element().children("KEY"))
    for (const pugi::xml_node& history : key.children("History"))
      if (const pugi::xml_node name = history.child("FileName")) appendText(files, "File", xpugi::getText(name));
  return ERR_NONE;
}

int GetFirmwareFileListing_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetFirmwareFileListing_Str", nBoardNo,
                                       nChannelNo, sval);
  pugi::xml_document document;
  const int rc = buildFirmwareFileList(document);
  if (rc == ERR_NONE) sval = xpugi::documentToString(document, false);
  return korva_trace::logResult(trace, rc);
}

}  // namespace

int checkBoardFirmware(int board, const std::string& keyword, std::string& document) {
  const FirmwareTarget target = parseFirmwareTarget(keyword);
  pugi::xml_document result;
  pugi::xml_node firmware = result.append_child("Firmware");
  std::uint32_t installed = 0;
  if (getInstalledFirmwareRevision(board, target, installed) == ERR_NONE) {
    appendText(firmware, "InstalledVersion", revisionText(target, installed));
  } else {
    installed = 0;
    firmware.append_child("InstalledVersion");
  }
  const std::shared_ptr<pugi::xml_document> listing = firmwareListing();
  FirmwareListingEntry entry;
  const int rc = findFirmwareListingEntry(listing.get(), board, keyword, 0, false, false, entry);
  if (rc == ERR_NONE) {
    appendText(firmware, "LatestVersion", revisionText(target, entry.latest));
    appendText(firmware, "FileName", entry.fileName);
    appendText(firmware, "EstimatedUpdateTime", fmt::format("{:.17g}", entry.estimatedUpdateTime));
    appendText(firmware, "Type", xpugi::getText(entry.type));
  }
  document = xpugi::documentToString(result, false);
  if (rc != ERR_NONE) return rc;
  if (installed < entry.latest) return WARNING_INSTALLED_OLDER;
  if (installed > entry.latest) return WARNING_INSTALLED_NEWER;
  return ERR_NONE;
}

void registerFirmwareProperties(PropertyTableBuilder& tables) {
  static constexpr Fanout kEachBoard{kSelectorExpanded, expandBoardList, kSelectorPassed, nullptr};
  static constexpr Fanout kOne{};
  static constexpr PropertyCallSpec kRefused = callSpec(&NotAllowed_Set, kEachBoard);
  static constexpr PropertyTableEntry kFirmwareRows[] = {
      {callSpec(&SetFWUpdate_Str, kOne), callSpec(&NotAllowed_Get, kOne), "FWUpdate"},
      {kRefused, callSpec(&GetFWCheck_Str, kEachBoard), "FWCheck"},
      {kRefused, callSpec(&GetFWRevision_Str, kEachBoard), "FWRevision"},
  };
  static constexpr PropertyTableEntry kListingRows[] = {
      {callSpec(&NotAllowedListing_Set, kOne), callSpec(&GetFirmwareFileListing_Str, kOne), "FileList"},
  };
  tables.add(TargetKind::Firmware, kFirmwareRows);
  tables.add(TargetKind::FirmwareListing, kListingRows);
}
