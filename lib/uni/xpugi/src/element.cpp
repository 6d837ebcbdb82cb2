// Element checks.
#include "xpugi/element.h"

namespace xpugi {

// Every element view passes this check: toElement and appendChildElement both end here, so a
// failed append comes back as an empty element.
xml_element::xml_element(const pugi::xml_node& node) : pugi::xml_node(node) {
  if (node && node.type() != pugi::node_element) throw xml_element_exception("Invalid node type");
}

xml_element toElement(const pugi::xml_node& node) { return xml_element(node); }

xml_element appendChildElement(pugi::xml_node parent, const std::string& name) {
  return toElement(parent.append_child(name.c_str()));
}

}  // namespace xpugi
