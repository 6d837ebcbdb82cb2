// The firmware update item "FWUpdate": the release of the listing or the
// file that the value names, its download, and after a download from the
// listing the XML edits ("Replace" elements) that the release prescribes.
#include "FirmwareUpdateItem.h"

#include <strings.h>

#include <cctype>
#include <filesystem>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <system_error>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiXmlParams.h"
#include "BoardDescription.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "DocumentCache.h"
#include "FirmwareListing.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "uni/singleton.h"
#include "xpugi/copy.h"
#include "xpugi/xpugi.h"

namespace fs = std::filesystem;
using namespace firmware_listing;

namespace {

// The widths of the edit's fields: longer texts are refused.
constexpr std::size_t kMaxReplacePath = 255;
constexpr std::size_t kMaxReplaceItem = 63;
constexpr std::size_t kMaxElementName = 127;
constexpr std::string_view kReplacePrefix = "__API_XML";

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.data(), prefix.data(), prefix.size()) == 0;
}

// All the element's own text, trailing white space removed.
std::string replacementText(const pugi::xml_node& replace) {
  std::string text;
  for (const pugi::xml_node& child : replace.children())
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.pop_back();
  return text;
}

pugi::xml_node selectBelow(const pugi::xml_node& context, const std::string& query) {
  try {
    return xpugi::selectNode(context, query).node();
  } catch (const pugi::xpath_exception&) {
    return {};
  }
}

std::shared_ptr<pugi::xml_document> eepromDocument(int board, const std::string& keyword) {
  const std::shared_ptr<BoardFacetAccess> facets = getBoardMgr().part<BoardFacetAccess>(board);
  if (!facets) return nullptr;
  if (startsWithNoCase(keyword, "Base")) return facets->getBaseE2PromXML();
  if (startsWithNoCase(keyword, "Con")) return facets->getConE2PromXML();
  return nullptr;
}

int applyFirmwareReplaceEntry(int board, const std::string& keyword, const pugi::xml_node& replace) {
  const std::string_view target = replace.attribute("Target").value();
  if (target.empty()) return ERR_INTERNAL_ERROR;
  if (!startsWithNoCase(target, kReplacePrefix)) return ERR_TARGET_UNKNOWN;
  const std::string_view rest = target.substr(kReplacePrefix.size());
  const std::size_t slash = rest.rfind('/');
  if (slash == std::string_view::npos) return ERR_PARAM_INVALID;
  const std::string path(rest.substr(0, slash));
  const std::string item(rest.substr(slash + 1));
  if (path.size() > kMaxReplacePath || item.size() > kMaxReplaceItem) {
    KORVA_LOG(LogOnError, "Replace target too long: {}", target);
    return ERR_PARAM_INVALID;
  }
  if (!item.empty() && item.front() == '@')
    return InternalSetParamXML_str("BoardId" + std::to_string(board) + "/" + path, item, replacementText(replace));

  const std::shared_ptr<pugi::xml_document> document = eepromDocument(board, keyword);
  if (!document || !document->document_element()) return ERR_TARGET_UNKNOWN;
  // The path's first segment names the document; the rest is the place
  // below its root element (the root itself when there is no rest).
  pugi::xml_node parent = document->document_element();
  if (const std::size_t first = path.find('/'); first != std::string::npos && first + 1 < path.size())
    parent = selectBelow(parent, path.substr(first + 1));
  const pugi::xml_node old = parent ? selectBelow(parent, item) : pugi::xml_node();
  if (!old || old.type() != pugi::node_element || !old.parent()) return ERR_INTERNAL_ERROR;
  const std::string name = old.name();
  if (name.size() > kMaxElementName) return ERR_PARAM_INVALID;
  pugi::xml_node copy = xpugi::replaceChild(old.parent(), replace, old);
  if (!copy) return ERR_INTERNAL_ERROR;
  // The copy itself takes the old element's name, whatever else the parent
  // holds.
  copy.set_name(name.c_str());
  copy.remove_attribute("Target");
  return ERR_NONE;
}

// Removes the file extracted from the listing and its private folder when
// the update ends, however it ends.
class ExtractedFirmwareFile {
 public:
  explicit ExtractedFirmwareFile(std::string path) : path_(std::move(path)) {}
  ~ExtractedFirmwareFile() {
    std::error_code error;
    fs::permissions(path_, fs::perms::owner_write, fs::perm_options::add, error);
    fs::remove(path_, error);
    // The folder was made for this file alone; only an empty one goes.
    fs::remove(path_.parent_path(), error);
  }
  ExtractedFirmwareFile(const ExtractedFirmwareFile&) = delete;
  ExtractedFirmwareFile& operator=(const ExtractedFirmwareFile&) = delete;

 private:
  fs::path path_;
};

// What an "FWUpdate" value asks for: a release of the listing, or a file.
struct UpdateChoice {
  std::string listedFile;
  pugi::xml_node history;
  std::string path;
};

// The first release of the listing whose file name is the value.
pugi::xml_node findListedFile(const pugi::xml_document* listing, const std::string& name) {
  if (listing == nullptr) return {};
  for (const pugi::xml_node& key : listing->document_element().children("KEY"))
    for (const pugi::xml_node& history : key.children("History")) {
      const pugi::xml_node file = history.child("FileName");
      if (file && name == file.child_value()) return history;
    }
  return {};
}

int chooseFromListing(int board, const std::string& keyword, std::uint32_t revision, bool useRequested, bool force,
                      const pugi::xml_document* listing, UpdateChoice& choice) {
  FirmwareListingEntry entry;
  const int rc = findFirmwareListingEntry(listing, board, keyword, revision, useRequested, force, entry);
  if (rc == ERR_NONE && !entry.fileName.empty()) {
    choice.listedFile = entry.fileName;
    choice.history = entry.history;
  }
  return rc;
}

int chooseUpdate(int board, const std::string& keyword, const std::string& value, const pugi::xml_document* listing,
                 UpdateChoice& choice) {
  if (value.empty()) return chooseFromListing(board, keyword, 0, false, false, listing, choice);
  if (strcasecmp(value.c_str(), "force") == 0)
    return chooseFromListing(board, keyword, 0, false, true, listing, choice);
  if (value.find('/') != std::string::npos) {
    if (const pugi::xml_node history = findListedFile(listing, value)) {
      choice.listedFile = value;
      choice.history = history;
      return ERR_NONE;
    }
  }
  const fs::path path(value);
  if (path.has_extension()) {
    if (path.stem().empty()) return ERR_PARAM_INVALID;
    if (path.has_root_path() && path.has_parent_path()) {
      choice.path = value;
      return ERR_NONE;
    }
    if (path.has_root_path() || path.has_parent_path()) return ERR_PARAM_INVALID;
    const std::string folder =
        uni::Singleton<DocumentCache>::exists() ? uni::Singleton<DocumentCache>::getShared()->libraryFolder() : "";
    if (folder.empty()) return WARNING_FIRMWARE_PATH_NOT_FOUND;
    choice.path = (fs::path(folder) / path).string();
    return ERR_NONE;
  }
  std::uint32_t revision = 0;
  if (!readHexRevision(value.c_str(), revision)) return ERR_PARAM_INVALID;
  return chooseFromListing(board, keyword, revision, true, false, listing, choice);
}

int runListedUpdate(int board, const std::string& keyword, const UpdateChoice& choice) {
  std::string path;
  if (const int rc = loadListedFileData("firmware", choice.listedFile, path)) return rc;
  const ExtractedFirmwareFile extracted(path);
  if (const int rc = DownloadFirmware(board, parseFirmwareTarget(keyword), path.c_str())) return rc;
  return applyFirmwareReplaceEntries(board, keyword, choice.history);
}

}  // namespace

int applyFirmwareReplaceEntries(int board, const std::string& keyword, const pugi::xml_node& history) {
  if (!isBoardIndex(board)) return ERR_BOARD_NOT_FOUND;
  int result = ERR_NONE;
  for (const pugi::xml_node& replace : history.children("Replace"))
    result = korva_trace::logResult(applyFirmwareReplaceEntry(board, keyword, replace));
  return result;
}

int SetFWUpdate_Str(const TargetInfo& target, const TargetInfo& subTarget, const char*, const char* value) {
  const int board = target.nNo;
  if (!isBoardIndex(board)) return ERR_BOARD_NOT_FOUND;
  const std::shared_ptr<BoardIdentity> identity = getBoardMgr().part<BoardIdentity>(board);
  if (identity && identity->isAcqRunning()) return ERR_BOARD_ALREADY_STARTED;
  // The listing stays alive while the chosen release is used.
  const std::shared_ptr<pugi::xml_document> listing = firmwareListing();
  UpdateChoice choice;
  const int rc = chooseUpdate(board, subTarget.text, value ? value : "", listing.get(), choice);
  if (rc != ERR_NONE) return rc;
  if (!choice.path.empty()) return DownloadFirmware(board, parseFirmwareTarget(subTarget.text), choice.path.c_str());
  if (choice.listedFile.empty()) return ERR_NONE;
  return runListedUpdate(board, subTarget.text, choice);
}
