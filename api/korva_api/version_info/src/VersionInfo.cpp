// Version texts and the Versions document.
#include "VersionInfo.h"

#include <fmt/core.h>
#include <plat/system.h>
#include <xpugi/serialize.h>
#include <xpugi/text.h>
#include <xpugi/xpath.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "BoardProp.h"
#include "BridgeAccess.h"
#include "BuildInfo.h"
#include "DataFolders.h"
#include "DevAccess.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace {

constexpr int kInternalError = 100010;  // ERR_INTERNAL_ERROR

// A later error wins; an earlier result is kept over a later success or
// warning.
int merge(int first, int second) { return (first != 0 && second <= 0) ? first : second; }

// The bridge filter driver's own version document text; false when it
// cannot be had.
bool bridgeFilterVersionText(std::string& text) {
  int length = 0;
  if (getBridgeFilterVersionTextLength(length) != 0 || length < 0) return false;
  std::vector<char> buffer(static_cast<std::size_t>(length) + 1);
  if (getBridgeFilterVersionText(buffer.data(), static_cast<int>(buffer.size())) != 0) return false;
  text = buffer.data();
  return true;
}

}  // namespace

int GetVersion_Str(int, int, std::string& sval) {
  sval = BuildInfo::fullVersion;
  return 0;
}

int GetVersionEx_Str(int, int, std::string& sval) {
  sval = fmt::format("{} ({} [{}]) -{}", BuildInfo::fullVersion, BuildInfo::revision, BuildInfo::stateMark,
                     BuildInfo::buildDate);
  return 0;
}

int GetVersionRevision_Str(int, int, std::string& sval) {
  sval = fmt::format("{} [{}]", BuildInfo::revision, BuildInfo::stateMark);
  return 0;
}

int GetBuildType_Str(int, int, std::string& sval) {
  sval = BuildInfo::configuration;
  return 0;
}

int GetBuildDate_Str(int, int, std::string& sval) {
  sval = BuildInfo::buildDate;
  return 0;
}

int GetComment_Str(int, int, std::string& sval) {
  sval = BuildInfo::comment;
  std::replace(sval.begin(), sval.end(), '\r', ' ');
  std::replace(sval.begin(), sval.end(), '\n', ' ');
  return 0;
}

int GetSysVersion_Str(int, int, std::string& sval) {
  // The driver's own result is not looked at: a failed request leaves the
  // empty text.
  if (g_boardCount > 0 && g_boardProps[0].Opened) DevGetDriverVersion(g_boardProps[0].hDevice, sval);
  return 0;
}

int GetSystemVersions_Str(int, int, std::string& sval) {
  pugi::xml_document document;
  buildSystemVersions(document);
  sval = xpugi::documentToString(document, false);
  return 0;
}

int appendVersionEntry(pugi::xml_node versions, int n, const std::map<std::string, std::string>& attributes) {
  pugi::xml_node entry = versions.append_child(fmt::format("ID{}", n).c_str());
  if (!entry) return kInternalError;
  int result = 0;
  for (const auto& [name, value] : attributes) {
    pugi::xml_attribute attribute = entry.attribute(name.c_str());
    if (!attribute) attribute = entry.append_attribute(name.c_str());
    if (!attribute || !attribute.set_value(value.c_str())) result = merge(result, kInternalError);
  }
  return result;
}

int buildSystemVersions(pugi::xml_document& document) {
  pugi::xml_node versions = document.append_child("Versions");
  if (!versions) return kInternalError;

  // ID0: this library.
  std::map<std::string, std::string> entry{{"Description", "VELMARIS KORVA API"}, {"FileName", "vmpxi_api.dll"}};
  std::array<char, 4096> module{};
  if (getModuleFolder(module.data(), module.size()) != nullptr) entry["FilePath"] = module.data();
  std::string text;
  if (GetVersion_Str(0, 0, text) == 0) entry["Version"] = text;
  text.clear();
  if (GetComment_Str(0, 0, text) == 0) entry["Comment"] = text;
  appendVersionEntry(versions, 0, entry);

  // ID1: the board driver.
  entry = {{"Description", "VELMARIS KORVA Driver"}, {"FileName", "korva.sys"}};
  std::array<char, 260> system{};
  const plat::DWORD length = plat::GetSystemDirectoryA(system.data(), static_cast<plat::DWORD>(system.size()));
  entry["FilePath"] =
      (length == 0 || length >= system.size()) ? std::string() : fmt::format("{}/drivers/korva.sys", system.data());
  text.clear();
  if (GetSysVersion_Str(0, 0, text) == 0) entry["Version"] = text;
  appendVersionEntry(versions, 1, entry);

  int result = 0;
  // ID2, ID3: the bridge filter driver, copied from its own document.
  std::string bridgeText;
  if (bridgeFilterVersionText(bridgeText)) {
    pugi::xml_document bridge;
    if (!bridge.load_string(bridgeText.c_str())) bridge.reset();  // a parse error leaves it empty
    const pugi::xml_node root = bridge.document_element();
    for (int n = 0; n < 2; ++n) {
      const pugi::xml_node source = root.child(fmt::format("ID{}", n).c_str());
      if (!source) continue;
      std::map<std::string, std::string> copied;
      for (const char* name : {"Description", "FileName", "FilePath", "Version"}) {
        if (const pugi::xml_attribute a = source.attribute(name)) copied[name] = a.value();
      }
      result = merge(result, appendVersionEntry(versions, n + 2, copied));
    }
  }

  // ID4 to ID7: the listing documents.
  const std::pair<const korva_seams::Seam<korva_seams::shape::ListingAndPath>*, const char*> listings[] = {
      {&korva_seams::boardListingAndPath, "BoardListing.xml"},
      {&korva_seams::enclosureListingAndPath, "EnclosureListing.xml"},
      {&korva_seams::firmwareListingAndPath, "FirmwareListing.xml"},
      {&korva_seams::tedsListingAndPath, "TedsListing.xml"},
  };
  int n = 4;
  for (const auto& [listing, fileName] : listings) {
    std::map<std::string, std::string> fields{{"FileName", fileName}};
    std::shared_ptr<const pugi::xml_document> listingDocument;
    std::string path;
    if ((*listing)(listingDocument, path) == 0) {
      if (!path.empty()) fields["FilePath"] = path;
      if (listingDocument) {
        const pugi::xml_node root = listingDocument->document_element();
        const pugi::xpath_node_set description = xpugi::selectNodes(root, "XMLDescription");
        if (!description.empty()) fields["Description"] = xpugi::getChildText(description.first());
        const pugi::xpath_node_set revision = xpugi::selectNodes(root, "BaseRevision");
        if (!revision.empty()) fields["Version"] = xpugi::getChildText(revision.first());
      }
    }
    result = merge(result, appendVersionEntry(versions, n++, fields));
  }
  return result;
}
