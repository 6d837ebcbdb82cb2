// The listing readers: each parses its text once and copies out what the
// system model keeps.
#include "exq/listing_readers.h"

#include <pugixml.hpp>

#include "exq/enclosure_option_mgr.h"
#include "exq/number_text.h"
#include "exq_logger.h"
#include "xpugi/serialize.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace exq {
namespace {

bool load(pugi::xml_document& document, const std::string& text) {
  return static_cast<bool>(document.load_buffer(text.data(), text.size()));
}

std::string attribute(const pugi::xml_node& node, const char* name) { return node.attribute(name).value(); }

// The root's element children as (first, second, third) attribute values.
std::int32_t parseEepromEntries(const std::string& text, std::vector<EepromListingEntry>& list, const char* first,
                                const char* second, const char* third) {
  pugi::xml_document document;
  if (!load(document, text)) return kNotXml;
  for (const pugi::xml_node& entry : document.document_element().children()) {
    if (entry.type() != pugi::node_element) continue;
    list.push_back({attribute(entry, first), attribute(entry, second), attribute(entry, third)});
  }
  return 0;
}

// The root's attribute of that name, else the text of its child element.
std::string firmwareValue(const pugi::xml_node& root, const char* name) {
  if (const pugi::xml_attribute value = root.attribute(name)) return value.value();
  return xpugi::getChildText(root.child(name));
}

}  // namespace

std::shared_ptr<pugi::xml_document> parseXmlDocument(const std::string& text) {
  auto document = std::make_shared<pugi::xml_document>();
  if (!load(*document, text)) return nullptr;
  return document;
}

std::int32_t parseBaseEepromEntries(const std::string& text, std::vector<EepromListingEntry>& list) {
  return parseEepromEntries(text, list, "BaseModel", "Name", "BaseVersion");
}

std::int32_t parseConEepromEntries(const std::string& text, std::vector<EepromListingEntry>& list) {
  return parseEepromEntries(text, list, "Name", "ConModel", "ConVersion");
}

std::int32_t parseBoardKey2Name(const std::string& text, std::vector<BoardKeyEntry>& list) {
  list.clear();
  pugi::xml_document document;
  if (!load(document, text)) return kNotXml;
  for (const pugi::xml_node& key : document.document_element().children("KEY")) {
    BoardKeyEntry entry;
    entry.displayName = xpugi::getChildText(key.child("DisplayName"));
    entry.familyName = xpugi::getChildText(key.child("FamilyName"));
    entry.baseModel = readHexNumber(key.attribute("BaseModel").value());
    entry.baseVersion = readHexNumber(key.attribute("BaseVersion").value());
    entry.conModel = readHexNumber(key.attribute("ConModel").value());
    entry.conVersion = readHexNumber(key.attribute("ConVersion").value());
    entry.featureSet = readHexNumber(key.attribute("FeatureSet").value());
    entry.keyText = xpugi::toString(key, false);
    list.push_back(std::move(entry));
  }
  return 0;
}

std::int32_t parseEnclosureKey2Name(const std::string& text, std::vector<EnclosureKeyEntry>& list) {
  list.clear();
  pugi::xml_document document;
  if (!load(document, text)) return kNotXml;
  for (const pugi::xml_node& child : document.document_element().children()) {
    if (child.type() != pugi::node_element) continue;
    EnclosureKeyEntry entry;
    entry.name = xpugi::getChildText(child.child("Name"));
    // Placeholders of the listing, not models a user picks.
    if (entry.name == "Standard-Enclosure" || entry.name == "VEMA2-Unknown") continue;
    entry.hint = xpugi::getChildText(child.child("Hint"));
    entry.modelCode = static_cast<std::int32_t>(readHexNumber(child.attribute("EncName").value()));
    entry.keyText = xpugi::toString(child, false);
    list.push_back(std::move(entry));
  }
  return 0;
}

std::int32_t loadEnclosureListing(const std::string& text, const std::shared_ptr<VxEnclosureOptionMgr>& manager) {
  std::shared_ptr<pugi::xml_document> document = parseXmlDocument(text);
  if (!document) return kNotXml;
  if (manager) manager->setListingDocument(std::move(document));
  return 0;
}

std::int32_t parsePeripheralEntries(const std::string& text, std::vector<PeripheralEntry>& list) {
  pugi::xml_document document;
  if (!load(document, text)) return kNotXml;
  for (const pugi::xml_node& key : document.document_element().children("KEY")) {
    std::string displayName;
    for (const pugi::xml_node& part : key.child("DisplayName").children()) {
      if (part.type() != pugi::node_pcdata && part.type() != pugi::node_cdata) continue;
      displayName = part.value();
      break;
    }
    list.push_back({std::move(displayName), attribute(key, "Model")});
  }
  return 0;
}

std::int32_t parseSystemVersions(const std::string& text, std::vector<SystemVersionEntry>& list) {
  pugi::xml_document document;
  if (!load(document, text)) return kNotXml;
  bool strayLogged = false;
  for (const pugi::xml_node& child : document.document_element().children()) {
    if (child.type() != pugi::node_element) {
      if (!strayLogged)
        UNI_LOG(EXQ, warning) << "parseSystemVersions: passed over text '" << child.value() << "' between the entries";
      strayLogged = true;
      continue;
    }
    list.push_back({attribute(child, "Description"), attribute(child, "FileName"), attribute(child, "Version"),
                    attribute(child, "Comment")});
  }
  return 0;
}

std::int32_t parseFirmwareFileList(const std::string& text, std::vector<std::string>& list) {
  pugi::xml_document document;
  if (!load(document, text)) return kNotXml;
  list.clear();
  for (const pugi::xml_node& file : document.document_element().children("File"))
    list.push_back(xpugi::getChildText(file));
  return 0;
}

std::int32_t parseFirmwareInfo(const std::string& text, std::string* installedVersion, std::string* latestVersion,
                               std::string* fileName) {
  pugi::xml_document document;
  if (!load(document, text)) return kNotXml;
  const pugi::xml_node root = document.document_element();
  if (installedVersion) *installedVersion = firmwareValue(root, "InstalledVersion");
  if (latestVersion) *latestVersion = firmwareValue(root, "LatestVersion");
  if (fileName) *fileName = firmwareValue(root, "FileName");
  return 0;
}

std::int32_t readSlotWidth(const std::string& keyText) {
  pugi::xml_document document;
  if (!load(document, keyText)) return 1;
  const std::int32_t width = readSignedNumber(xpugi::getText(document.document_element().child("NumSlots")), 1);
  // A model takes at least its own slot; less would misplace the boards.
  return width < 1 ? 1 : width;
}

}  // namespace exq
