// The virtual device key documents.
#include "exq/virtual_device_keys.h"

#include <pugixml.hpp>

#include "exq_logger.h"

namespace exq {
namespace {

// The document with its root and the entry below it.
pugi::xml_node newEntry(pugi::xml_document& document, const char* root) {
  return document.append_child(root).append_child("IDDEMO");
}

void appendKeyValue(pugi::xml_node entry, const char* name, const std::string& text) {
  pugi::xml_node element = entry.append_child(name);
  if (!text.empty()) element.append_child(pugi::node_pcdata).set_value(text.c_str());
}

// Only a plain name makes an element the library can read back; an option
// tag may be a path into the enclosure data.
bool isKeyElementName(const std::string& name) {
  pugi::xml_document probe;
  return !name.empty() && probe.load_string(("<" + name + "/>").c_str());
}

}  // namespace

XmlDocumentPtr makeVirtualEnclosureKey(const XmlDocumentPtr& description, const std::string& serialNumber,
                                       const std::string& userData) {
  if (!description || !description->document_element()) return nullptr;
  auto document = std::make_shared<pugi::xml_document>();
  pugi::xml_node entry = newEntry(*document, "SimulatedEnclosures");
  entry.append_copy(description->document_element());
  if (!serialNumber.empty()) appendKeyValue(entry, "SerialNumber", serialNumber);
  if (!userData.empty()) appendKeyValue(entry, "UserData", userData);
  return document;
}

XmlDocumentPtr makeVirtualEnclosureKeyFromItem(const SystemTreeItemPtr& item) {
  auto* enclosure = dynamic_cast<EnclosureItem*>(item.get());
  if (!enclosure) return nullptr;
  XmlDocumentPtr document =
      makeVirtualEnclosureKey(enclosure->getDescription(), enclosure->getSerialNumber(), enclosure->getUserData());
  if (!document) {
    UNI_LOG(EXQ, warning) << "makeVirtualEnclosureKeyFromItem: the enclosure has no description";
    return nullptr;
  }
  pugi::xml_node entry = document->document_element().child("IDDEMO");
  appendKeyValue(entry, "EncType", std::to_string(enclosure->getEncType()));
  appendKeyValue(entry, "EncVersion", std::to_string(enclosure->getEncVersion()));
  for (const EnclosureOption& option : enclosure->getOptions()) {
    if (!isKeyElementName(option.tag)) {
      UNI_LOG(EXQ, warning) << "makeVirtualEnclosureKeyFromItem: option tag '" << option.tag << "' is no element name";
      continue;
    }
    appendKeyValue(entry, option.tag.c_str(), option.value);
  }
  return document;
}

XmlDocumentPtr makeVirtualBoardKey(const SystemTreeItemPtr& item) {
  auto* board = dynamic_cast<DeviceItem*>(item.get());
  if (!board) return nullptr;
  const XmlDocumentPtr boardDocument = board->getBoardDocument();
  if (!boardDocument || !boardDocument->document_element()) {
    UNI_LOG(EXQ, warning) << "makeVirtualBoardKey: the board has no board document";
    return nullptr;
  }
  auto document = std::make_shared<pugi::xml_document>();
  pugi::xml_node entry = newEntry(*document, "SimulatedBoards");
  entry.append_copy(boardDocument->document_element());
  // Present even when empty: the library reads a board without a revision.
  appendKeyValue(entry, "FWRevision", board->getFirmwareRevision(0));
  if (const std::string modules = board->getChannelModules(); !modules.empty()) {
    // Parsed apart first: a broken text would leave half an element behind.
    pugi::xml_document parsed;
    if (parsed.load_buffer(modules.data(), modules.size())) {
      for (const pugi::xml_node& child : parsed.children()) entry.append_copy(child);
    } else {
      UNI_LOG(EXQ, warning) << "makeVirtualBoardKey: the channel modules text is no XML; left out";
    }
  }
  if (!board->getSerialNumber().empty()) appendKeyValue(entry, "SerialNumber", board->getSerialNumber());
  return document;
}

}  // namespace exq
