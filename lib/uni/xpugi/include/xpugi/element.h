// Element views: node handles that are known to be elements (or empty).
#pragma once
#include <exception>
#include <pugixml.hpp>
#include <string>

namespace xpugi {

// Thrown with "Invalid node type" when a node is used as an element but is
// of another type.
class xml_element_exception : public std::exception {
 public:
  explicit xml_element_exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }

 private:
  std::string message_;
};

// A node handle that is an element or empty. Converting a node of another
// type throws xml_element_exception.
class xml_element : public pugi::xml_node {
 public:
  xml_element() = default;
  xml_element(const pugi::xml_node& node);  // NOLINT: checked conversion by design
};

// The node as an element; an empty handle passes, other types throw.
xml_element toElement(const pugi::xml_node& node);

// A new element `name` appended as the last child of parent (empty when
// parent cannot have children).
xml_element appendChildElement(pugi::xml_node parent, const std::string& name);

}  // namespace xpugi
