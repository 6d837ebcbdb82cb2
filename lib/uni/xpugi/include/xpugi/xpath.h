// XPath selection by query text (no variables). An invalid query throws
// pugi::xpath_exception.
#pragma once
#include <pugixml.hpp>
#include <string>

namespace xpugi {

// The first result in document order, empty when there is none.
pugi::xpath_node selectNode(const pugi::xml_node& node, const std::string& query);
pugi::xpath_node_set selectNodes(const pugi::xml_node& node, const std::string& query);
// Starting from the node of an XPath result.
pugi::xpath_node_set selectNodes(const pugi::xpath_node& node, const std::string& query);

}  // namespace xpugi
