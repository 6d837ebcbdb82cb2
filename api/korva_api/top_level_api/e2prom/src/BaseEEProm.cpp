// The split of a base EEPROM document into its master and self-calibration
// parts.
#include "BaseEEProm.h"

#include <utility>

#include "XMLSupport.h"

namespace {

// An element of the root's name and attributes, without children.
pugi::xml_node appendBareRootCopy(pugi::xml_document& document, const pugi::xml_node& root) {
  pugi::xml_node copy = document.append_child(root.name());
  for (const pugi::xml_attribute& attribute : root.attributes())
    copy.append_attribute(attribute.name()).set_value(attribute.value());
  return copy;
}

// Splits `masterPart`, which holds the whole source, in place; the parts
// are handed to the outputs by move, so only the self-calibration elements
// are copied.
bool splitPart(pugi::xml_document& masterPart, pugi::xml_document& master, pugi::xml_document& selfCal) {
  pugi::xml_node masterRoot = masterPart.document_element();
  pugi::xml_document selfCalPart;
  pugi::xml_node selfCalRoot = appendBareRootCopy(selfCalPart, masterRoot);

  if (!masterRoot.child("SelfCal")) {
    master = std::move(masterPart);
    selfCal = std::move(selfCalPart);
    return true;
  }
  for (pugi::xml_node element = masterRoot.child("SelfCal"); element;) {
    const pugi::xml_node next = element.next_sibling("SelfCal");
    if (!selfCalRoot.append_copy(element)) {
      master.reset();
      selfCal.reset();
      return false;
    }
    masterRoot.remove_child(element);
    element = next;
  }
  if (pugi::xml_node boardSelfCal = selectXPathNode(masterRoot, "BoardInfo/SelfCal")) {
    if (!selfCalRoot.append_child("BoardInfo").append_copy(boardSelfCal)) {
      master = std::move(masterPart);
      return false;
    }
    boardSelfCal.parent().remove_child(boardSelfCal);
  }
  master = std::move(masterPart);
  selfCal = std::move(selfCalPart);
  return true;
}

}  // namespace

bool SplitBaseEEPromXML(const pugi::xml_document& source, pugi::xml_document& master, pugi::xml_document& selfCal) {
  if (!source.document_element()) return false;
  // Both parts are built apart from the outputs, so a caller may pass the
  // source as one of them.
  pugi::xml_document masterPart;
  masterPart.reset(source);
  return splitPart(masterPart, master, selfCal);
}

bool SplitBaseEEPromXML(pugi::xml_document&& source, pugi::xml_document& master, pugi::xml_document& selfCal) {
  if (!source.document_element()) return false;
  pugi::xml_document masterPart(std::move(source));
  return splitPart(masterPart, master, selfCal);
}
