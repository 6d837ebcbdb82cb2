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
// are copied. Without top-level "SelfCal" elements the self-calibration
// part is a bare root.
bool splitInPlace(pugi::xml_document& masterPart, pugi::xml_document& master, pugi::xml_document& selfCal) {
  pugi::xml_document selfCalPart;
  if (!MoveSelfCalXML(masterPart, selfCalPart)) {
    master.reset();
    selfCal.reset();
    return false;
  }
  if (!selfCalPart.document_element()) appendBareRootCopy(selfCalPart, masterPart.document_element());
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
  return splitInPlace(masterPart, master, selfCal);
}

bool SplitBaseEEPromXML(pugi::xml_document&& source, pugi::xml_document& master, pugi::xml_document& selfCal) {
  if (!source.document_element()) return false;
  pugi::xml_document masterPart(std::move(source));
  return splitInPlace(masterPart, master, selfCal);
}

bool MoveSelfCalXML(pugi::xml_document& doc, pugi::xml_document& selfCal) {
  pugi::xml_node root = doc.document_element();
  if (!root) return false;
  selfCal.reset();
  pugi::xml_node selfCalRoot = appendBareRootCopy(selfCal, root);
  if (!root.child("SelfCal")) {
    // "BoardInfo/SelfCal" then stays in the document.
    selfCal.reset();
    return true;
  }
  for (pugi::xml_node element = root.child("SelfCal"); element;) {
    const pugi::xml_node next = element.next_sibling("SelfCal");
    if (!selfCalRoot.append_copy(element)) {
      selfCal.reset();
      return false;
    }
    root.remove_child(element);
    element = next;
  }
  if (pugi::xml_node boardSelfCal = selectXPathNode(root, "BoardInfo/SelfCal")) {
    if (!selfCalRoot.append_child("BoardInfo").append_copy(boardSelfCal)) {
      selfCal.reset();
      return false;
    }
    boardSelfCal.parent().remove_child(boardSelfCal);
  }
  return true;
}

bool JoinBaseEEPromXML(pugi::xml_document& base, const pugi::xml_document& selfCal) {
  if (!base.document_element() || !selfCal.document_element()) return false;
  pugi::xml_document joined;
  joined.reset(base);
  pugi::xml_node root = joined.document_element();
  const pugi::xml_node selfCalRoot = selfCal.document_element();
  pugi::xml_node boardInfo = root.child("BoardInfo");
  const pugi::xml_node selfCalBoardInfo = selfCalRoot.child("BoardInfo");
  if (!selectXPathNode(root, "BoardInfo/SelfCal") && boardInfo && selfCalBoardInfo)
    for (const pugi::xml_node child : selfCalBoardInfo.children()) boardInfo.append_copy(child);
  if (!root.child("SelfCal"))
    for (const pugi::xml_node element : selfCalRoot.children("SelfCal")) root.append_copy(element);
  base.reset(joined);
  return true;
}
