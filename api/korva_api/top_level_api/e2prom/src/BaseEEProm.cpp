// The split of a base EEPROM document into its master and self-calibration
// parts.
#include "BaseEEProm.h"

#include "XMLSupport.h"

namespace {

// An element of the root's name and attributes, without children.
pugi::xml_node appendBareRootCopy(pugi::xml_document& document, const pugi::xml_node& root) {
  pugi::xml_node copy = document.append_child(root.name());
  for (const pugi::xml_attribute& attribute : root.attributes())
    copy.append_attribute(attribute.name()).set_value(attribute.value());
  return copy;
}

}  // namespace

bool SplitBaseEEPromXML(const pugi::xml_document& source, pugi::xml_document& master, pugi::xml_document& selfCal) {
  if (!source.document_element()) return false;
  // Both parts are built apart from the outputs, so a caller may pass the
  // source as one of them.
  pugi::xml_document masterPart;
  masterPart.reset(source);
  pugi::xml_node masterRoot = masterPart.document_element();
  pugi::xml_document selfCalPart;
  pugi::xml_node selfCalRoot = appendBareRootCopy(selfCalPart, masterRoot);

  if (!masterRoot.child("SelfCal")) {
    master.reset(masterPart);
    selfCal.reset(selfCalPart);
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
      master.reset(masterPart);
      return false;
    }
    boardSelfCal.parent().remove_child(boardSelfCal);
  }
  master.reset(masterPart);
  selfCal.reset(selfCalPart);
  return true;
}
