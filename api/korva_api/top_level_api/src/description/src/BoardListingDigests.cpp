// What the start takes from the board listing: the digests of its default
// EEPROM entries and its keys, and copies of its sampling-rate white list
// and its peripheral devices.
#include <string>
#include <utility>

#include "ApiLog.h"
#include "BoardPropertyXML.h"
#include "DocumentCache.h"
#include "XMLSupport.h"
#include "signatures/SharedSignatures.h"
#include "signatures/XmlDocumentSignatures.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace {
namespace board_listing_digests {

pugi::xml_node boardListingRoot() {
  const pugi::xml_document* listing = getBoardListingDocument();
  return listing ? listing->document_element() : pugi::xml_node();
}

// A text of the digest: read from a source node, added only when the
// source exists.
using SourceText = std::string (*)(const pugi::xml_node&);
struct DigestAttribute {
  const char* name;
  const char* source;  // a path below the entry; empty: the entry's attribute of the name
  SourceText text;
};

std::string ownText(const pugi::xml_node& node) { return xpugi::getChildText(node); }
std::string wholeText(const pugi::xml_node& node) { return xpugi::getText(node); }

// Root `Entries` with one `entryName` per source element, in document
// order; empty when the listing has no source element.
template <class AddAttributes>
std::shared_ptr<pugi::xml_document> entriesDigest(const char* sources, const char* entryName, AddAttributes add) {
  const pugi::xml_node root = boardListingRoot();
  if (!root) return nullptr;
  const pugi::xpath_node_set selected = xpugi::selectNodes(root, sources);
  if (selected.empty()) return nullptr;
  auto digest = std::make_shared<pugi::xml_document>();
  pugi::xml_node entries = digest->append_child("Entries");
  for (const pugi::xpath_node& source : selected) add(source.node(), entries.append_child(entryName));
  return digest;
}

template <std::size_t N>
std::shared_ptr<pugi::xml_document> eepromDigest(const char* sources, const char* entryName,
                                                 const DigestAttribute (&attributes)[N]) {
  return entriesDigest(sources, entryName, [&attributes](const pugi::xml_node& source, pugi::xml_node entry) {
    for (const DigestAttribute& attribute : attributes) {
      if (!*attribute.source) {
        if (const pugi::xml_attribute value = source.attribute(attribute.name))
          entry.append_attribute(attribute.name) = value.value();
      } else if (const pugi::xml_node node = selectXPathNode(source, attribute.source)) {
        entry.append_attribute(attribute.name) = attribute.text(node).c_str();
      }
    }
  });
}

// Family name, type and connector variant of a KEY joined as F-T.C; a
// separator only between two texts.
std::string composedKeyName(const pugi::xml_node& key) {
  std::string name;
  static constexpr std::pair<const char*, const char*> kParts[] = {{"FamilyName", ""}, {"Type", "-"}, {"ConBv", "."}};
  for (const auto& [part, separator] : kParts) {
    const pugi::xml_node node = selectXPathNode(key, part);
    if (!node) continue;
    const std::string text = xpugi::getText(node);
    if (!name.empty() && !text.empty()) name += separator;
    name += text;
  }
  return name;
}

// A copy of one section of the listing as the root of a new document.
std::shared_ptr<pugi::xml_document> sectionCopy(const char* section) {
  const pugi::xml_node root = boardListingRoot();
  if (!root) return nullptr;
  const pugi::xml_node node = selectXPathNode(root, section);
  if (!node) return nullptr;
  auto copy = std::make_shared<pugi::xml_document>();
  copy->append_copy(node);
  return copy;
}

std::shared_ptr<pugi::xml_document> tracedDigest(const char* name, std::shared_ptr<pugi::xml_document> (*make)()) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, name);
  return make();
}

}  // namespace board_listing_digests
}  // namespace

using namespace board_listing_digests;

std::shared_ptr<pugi::xml_document> ProcessBoardListing_Base() {
  return tracedDigest("ProcessBoardListing_Base", [] {
    static constexpr DigestAttribute kAttributes[] = {{"Name", "", nullptr},
                                                      {"BaseModel", "BoardInfo/BaseModel", &ownText},
                                                      {"BaseVersion", "BoardInfo/BaseVersion", &ownText}};
    return eepromDigest("BaseEEPromDefault/BaseEEPROM", "BaseEEPROM", kAttributes);
  });
}

std::shared_ptr<pugi::xml_document> ProcessBoardListing_Con() {
  return tracedDigest("ProcessBoardListing_Con", [] {
    static constexpr DigestAttribute kAttributes[] = {{"Name", "", nullptr},
                                                      {"ConModel", "BoardInfo/ConModel", &wholeText},
                                                      {"ConVersion", "BoardInfo/ConVersion", &wholeText}};
    return eepromDigest("ConEEPromDefault/ConEEPROM", "ConEEPROM", kAttributes);
  });
}

std::shared_ptr<pugi::xml_document> ProcessBoardListing_Key2Name() {
  return tracedDigest("ProcessBoardListing_Key2Name", [] {
    return entriesDigest("Key2Name/KEY", "Key2Name", [](const pugi::xml_node& key, pugi::xml_node entry) {
      entry.append_attribute("Name") = composedKeyName(key).c_str();
      for (const char* name : {"BaseModel", "BaseVersion", "ConModel", "ConVersion"})
        if (const pugi::xml_attribute value = key.attribute(name)) entry.append_attribute(name) = value.value();
    });
  });
}

std::shared_ptr<pugi::xml_document> ProcessSamplingRateWhiteList() {
  return tracedDigest("ProcessSamplingRateWhiteList", [] { return sectionCopy("CrossBoardSamplingRates"); });
}

std::shared_ptr<pugi::xml_document> ProcessPeripheralDevices() {
  return tracedDigest("ProcessPeripheralDevices", [] { return sectionCopy("Peripherals"); });
}
