// XPath selection.
#include "xpugi/xpath.h"

namespace xpugi {

pugi::xpath_node selectNode(const pugi::xml_node& node, const std::string& query) {
  return node.select_node(query.c_str());
}

pugi::xpath_node_set selectNodes(const pugi::xml_node& node, const std::string& query) {
  return node.select_nodes(query.c_str());
}

pugi::xpath_node_set selectNodes(const pugi::xpath_node& node, const std::string& query) {
  return selectNodes(node.node(), query);
}

}  // namespace xpugi
