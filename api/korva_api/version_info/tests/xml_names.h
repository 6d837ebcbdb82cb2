// The names of an element's children and attributes, in document order, for
// the version document tests.
#pragma once

#include <pugixml.hpp>
#include <string>
#include <vector>

namespace version_test {

inline std::vector<std::string> childNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (const pugi::xml_node& child : node.children()) names.push_back(child.name());
  return names;
}

inline std::vector<std::string> attributeNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (const pugi::xml_attribute& a : node.attributes()) names.push_back(a.name());
  return names;
}

}  // namespace version_test
