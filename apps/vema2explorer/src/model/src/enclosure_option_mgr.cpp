// The options tables of the enclosure listing.
#include "exq/enclosure_option_mgr.h"

#include <algorithm>
#include <pugixml.hpp>

#include "exq/number_text.h"
#include "xpugi/text.h"

namespace exq {
namespace {

pugi::xml_node optionsOf(const XmlDocumentPtr& listing) {
  return listing ? listing->child("EnclosureListing").child("EnclosureOptions") : pugi::xml_node();
}

std::uint32_t tableNumber(const pugi::xml_node& table, const char* name) {
  return readUnsignedNumber(table.attribute(name).value());
}

pugi::xml_node optionElement(const XmlDocumentPtr& option) {
  return option ? option->child("Option") : pugi::xml_node();
}

}  // namespace

EnclosureOptionSet VxEnclosureOptionMgr::getOptions(std::int32_t type, std::int32_t version) const {
  const pugi::xml_node tables = optionsOf(listing_);
  std::uint32_t highestType = 0;
  std::uint32_t highestVersion = 0;
  for (const pugi::xml_node& table : tables.children("Table")) {
    highestType = std::max(highestType, tableNumber(table, "Type"));
    highestVersion = std::max(highestVersion, tableNumber(table, "Version"));
  }
  EnclosureOptionSet set;
  set.type = type == -1 ? highestType : static_cast<std::uint32_t>(type);
  set.version = version == -1 ? highestVersion : static_cast<std::uint32_t>(version);
  for (const pugi::xml_node& table : tables.children("Table")) {
    if (tableNumber(table, "Type") != set.type || tableNumber(table, "Version") != set.version) continue;
    for (const pugi::xml_node& option : table.children("Option")) {
      auto document = std::make_shared<pugi::xml_document>();
      document->append_copy(option);
      set.options.push_back(std::move(document));
    }
  }
  return set;
}

std::string VxEnclosureOptionMgr::getOptionText(const XmlDocumentPtr& option) {
  return optionElement(option).attribute("Tag").value();
}

std::vector<std::string> VxEnclosureOptionMgr::getKeyTexts(const XmlDocumentPtr& option) {
  std::vector<std::string> keys;
  for (const pugi::xml_node& key : optionElement(option).children("Key")) keys.push_back(xpugi::getChildText(key));
  return keys;
}

std::int32_t VxEnclosureOptionMgr::getKeyValue(const XmlDocumentPtr& option, const std::string& key) {
  for (const pugi::xml_node& element : optionElement(option).children("Key")) {
    if (xpugi::getChildText(element) == key)
      return static_cast<std::int32_t>(readUnsignedNumber(element.attribute("Value").value()));
  }
  return 0;
}

}  // namespace exq
