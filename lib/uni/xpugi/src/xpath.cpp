// XPath selection.
#include "xpugi/xpath.h"

namespace xpugi {
namespace {

constexpr std::size_t kQueryLimit = 1024;

// Appends as much of `piece` as the query limit leaves room for.
void appendBounded(std::string& query, const std::string& piece) {
  if (query.size() < kQueryLimit) query.append(piece, 0, kQueryLimit - query.size());
}

}  // namespace

pugi::xpath_node selectNode(const pugi::xml_node& node, const std::string& query) {
  return node.select_node(query.c_str());
}

pugi::xpath_node_set selectNodes(const pugi::xml_node& node, const std::string& query) {
  return node.select_nodes(query.c_str());
}

pugi::xpath_node_set selectNodes(const pugi::xpath_node& node, const std::string& query) {
  return selectNodes(node.node(), query);
}

pugi::xpath_node findNode(const pugi::xml_node& parent, const std::string& name, const AttributeFilters& filters) {
  if (!parent) return {};
  std::string query;
  appendBounded(query, name.empty() ? std::string("*") : name);
  if (!filters.empty()) {
    appendBounded(query, "[");
    bool first = true;
    for (const auto& [attribute, value] : filters) {
      if (!first) appendBounded(query, " and ");
      first = false;
      if (value.empty()) {
        appendBounded(query, attribute);
        continue;
      }
      const char quote = value.find('\'') == std::string::npos ? '\'' : '"';
      appendBounded(query, "@" + attribute + "=" + quote + value + quote);
    }
    appendBounded(query, "]");
  }
  return parent.select_node(query.c_str());
}

}  // namespace xpugi
