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

std::string xpathLiteral(const std::string& value) {
  if (value.find('\'') == std::string::npos) return "'" + value + "'";
  if (value.find('"') == std::string::npos) return '"' + value + '"';
  // XPath 1.0 has no escape inside a literal: a value with both quote kinds
  // is joined from pieces, each quoted with the kind it does not hold.
  std::string joined = "concat(";
  std::size_t begin = 0;
  while (begin < value.size()) {
    const bool apostrophe = value[begin] == '\'';
    const std::size_t end = value.find(apostrophe ? '"' : '\'', begin);
    const std::size_t stop = end == std::string::npos ? value.size() : end;
    const char quote = apostrophe ? '"' : '\'';
    if (begin != 0) joined += ",";
    joined += quote;
    joined.append(value, begin, stop - begin);
    joined += quote;
    begin = stop;
  }
  return joined + ")";
}

pugi::xpath_node findNode(const pugi::xml_node& parent, const std::string& name, const AttributeFilters& filters) {
  if (!parent) return {};
  std::string query = name.empty() ? std::string("*") : name;
  if (!filters.empty()) {
    query += "[";
    bool first = true;
    for (const auto& [attribute, value] : filters) {
      if (!first) query += " and ";
      first = false;
      if (value.empty())
        query += attribute;
      else
        query += "@" + attribute + "=" + xpathLiteral(value);
    }
    query += "]";
  }
  return parent.select_node(query.c_str());
}

}  // namespace xpugi
