// What the start takes from the enclosure listing: the digest of its keys,
// the copy with resolved references, and the option tables.
#include <utility>

#include "ApiLog.h"
#include "DocumentCache.h"
#include "EnclosurePropertyXML.h"
#include "KorvaEnclosureMgr.h"
#include "XMLImportResolver.h"
#include "signatures/SharedSignatures.h"
#include "xpugi/copy.h"
#include "xpugi/text.h"
#include "xpugi/xpath.h"

namespace {

// The listing's root element; empty when the listing is missing (cached as
// a document without root element).
pugi::xml_node enclosureListingRoot() {
  const pugi::xml_document* listing = getEnclosureListingDocument();
  return listing ? listing->document_element() : pugi::xml_node();
}

// Numbers as the XML library reads unsigned attributes (decimal, or
// hexadecimal after "0x"); a missing one is 0. The manager keeps them as
// signed words of the same bits.
std::int32_t enclosureOptionNumber(const pugi::xml_attribute& attribute) {
  return static_cast<std::int32_t>(attribute.as_uint());
}

EnclosureOptionDef readEnclosureOption(const pugi::xml_node& option) {
  EnclosureOptionDef definition;
  definition.code = enclosureOptionNumber(option.attribute("Value"));
  definition.name = option.attribute("Tag").value();
  definition.defaultValue = enclosureOptionNumber(option.attribute("Default"));
  for (const pugi::xml_node& key : option.children("Key")) {
    const pugi::xml_attribute value = key.attribute("Value");
    if (value) definition.values.emplace_back(enclosureOptionNumber(value), xpugi::getText(key));
  }
  return definition;
}

}  // namespace

std::shared_ptr<pugi::xml_document> ProcessEnclosureListing_Key2Name() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "ProcessEnclosureListing_Key2Name");
  const pugi::xml_node root = enclosureListingRoot();
  if (!root) return nullptr;
  const pugi::xpath_node_set keys = xpugi::selectNodes(root, "Key2Name/KEY");
  if (keys.empty()) return nullptr;

  auto digest = std::make_shared<pugi::xml_document>();
  pugi::xml_node entries = digest->append_child("Entries");
  for (const pugi::xpath_node& selected : keys) {
    const pugi::xml_node key = selected.node();
    pugi::xml_node entry = entries.append_child("Key2Name");
    if (const pugi::xml_node name = key.child("Name")) xpugi::setText(entry.append_child("Name"), xpugi::getText(name));
    for (const char* attribute : {"EncName", "EncOption"})
      if (const pugi::xml_attribute value = key.attribute(attribute))
        xpugi::setText(entry.append_child(attribute), value.value());
    if (const pugi::xml_node slots = key.child("UserSlotCnt"))
      xpugi::setText(entry.append_child("UserSlotCnt"), xpugi::getText(slots));
  }
  return digest;
}

std::shared_ptr<pugi::xml_document> ProcessEnclosureListing_Key2NameRaw() {
  const pugi::xml_document* listing = getEnclosureListingDocument();
  if (!listing || !listing->document_element()) return nullptr;
  std::shared_ptr<pugi::xml_document> copy = xpugi::cloneDocument(*listing);
  const pugi::xml_node root = copy->document_element();
  const pugi::xml_node options = root.child("EnclosureOptions");
  const pugi::xml_node key2Name = root.child("Key2Name");
  if (!options || !key2Name) return nullptr;
  XMLImportResolver resolver(0);
  resolver.addDocument(options, "EnclosureListingXML");
  resolver.resolve(key2Name);
  return copy;
}

void loadEnclosureOptionsTable() {
  KorvaEnclosureMgr& mgr = getEnclosureMgr();
  const pugi::xml_node options = enclosureListingRoot().child("EnclosureOptions");
  if (!options) return;
  std::vector<EnclosureOptionTable> tables;
  for (const pugi::xml_node& table : options.children("Table")) {
    EnclosureOptionTable read;
    read.EncType = enclosureOptionNumber(table.attribute("Type"));
    read.EncVersion = enclosureOptionNumber(table.attribute("Version"));
    for (const pugi::xml_node& option : table.children("Option"))
      if (option.attribute("Value")) read.options.push_back(readEnclosureOption(option));
    tables.push_back(std::move(read));
  }
  mgr.setOptionVocabulary(tables);
}
