// XPath selection by query text (no variables). An invalid query throws
// pugi::xpath_exception.
#pragma once
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

namespace xpugi {

// The first result in document order, empty when there is none.
pugi::xpath_node selectNode(const pugi::xml_node& node, const std::string& query);
pugi::xpath_node_set selectNodes(const pugi::xml_node& node, const std::string& query);
// Starting from the node of an XPath result.
pugi::xpath_node_set selectNodes(const pugi::xpath_node& node, const std::string& query);

// An XPath 1.0 expression whose string value is `value`: the value in
// apostrophes, in double quotes when it holds an apostrophe, and a concat()
// of pieces when it holds both kinds.
std::string xpathLiteral(const std::string& value);

// Attribute filters of findNode, in order: (name, value). A pair with an
// empty value contributes its name alone, as a predicate of its own.
using AttributeFilters = std::vector<std::pair<std::string, std::string>>;

// The element look-up of the documents: the first result, in document
// order, of the query `name` (an XPath step or path, "*" when empty) with
// the filters as one predicate ("Checkpoint[@Range='10' and @Unit='V']"),
// evaluated below `parent`. Empty for an empty parent or no match. Values
// of any length and content are quoted with xpathLiteral.
pugi::xpath_node findNode(const pugi::xml_node& parent, const std::string& name, const AttributeFilters& filters = {});

}  // namespace xpugi
