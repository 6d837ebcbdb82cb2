// Node and document copies.
#include "xpugi/copy.h"

namespace xpugi {

pugi::xml_node appendCopy(pugi::xml_node parent, const pugi::xml_node& node, bool deep) {
  if (!node) return {};
  if (deep) return parent.append_copy(node);
  pugi::xml_node shallow = parent.append_child(node.name());
  if (shallow)
    for (pugi::xml_attribute attribute : node.attributes()) shallow.append_copy(attribute);
  return shallow;
}

pugi::xml_node appendCopy(const std::shared_ptr<pugi::xml_document>& parent, const pugi::xml_node& node, bool deep) {
  return parent ? appendCopy(static_cast<pugi::xml_node>(*parent), node, deep) : pugi::xml_node();
}

void appendChildCopies(pugi::xml_node parent, const pugi::xml_node& source, bool deep) {
  for (pugi::xml_node child : source.children()) appendCopy(parent, child, deep);
}

pugi::xml_node replaceChild(pugi::xml_node parent, const pugi::xml_node& replacement, const pugi::xml_node& oldChild) {
  pugi::xml_node copy = parent.insert_copy_before(replacement, oldChild);
  if (copy) parent.remove_child(oldChild);
  return copy;
}

xml_element replaceChildElement(pugi::xml_node parent, const pugi::xml_node& replacement,
                                const pugi::xml_node& oldChild) {
  return toElement(replaceChild(parent, replacement, oldChild));
}

std::shared_ptr<pugi::xml_document> cloneDocument(const pugi::xml_node& node) {
  auto document = std::make_shared<pugi::xml_document>();
  for (pugi::xml_node child : node.children()) document->append_copy(child);
  return document;
}

std::shared_ptr<pugi::xml_document> cloneDocument(const std::shared_ptr<pugi::xml_document>& document) {
  return document ? cloneDocument(static_cast<const pugi::xml_node&>(*document))
                  : std::make_shared<pugi::xml_document>();
}

}  // namespace xpugi
