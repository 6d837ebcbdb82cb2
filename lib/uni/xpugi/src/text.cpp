// Names, values, texts and attributes.
#include "xpugi/text.h"

#include <cctype>
#include <vector>

namespace xpugi {
namespace {

bool isSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool isCharacterData(pugi::xml_node_type type) { return type == pugi::node_pcdata || type == pugi::node_cdata; }

// Node types whose own value is their text.
bool carriesValue(pugi::xml_node_type type) {
  return isCharacterData(type) || type == pugi::node_comment || type == pugi::node_pi;
}

void appendTextBelow(const pugi::xml_node& element, std::string& out) {
  for (pugi::xml_node child : element.children()) {
    if (isCharacterData(child.type()))
      out += child.value();
    else if (child.type() == pugi::node_element)
      appendTextBelow(child, out);
  }
}

}  // namespace

std::string trim(std::string text) {
  std::size_t end = text.size();
  while (end > 0 && isSpace(text[end - 1])) --end;
  std::size_t begin = 0;
  while (begin < end && isSpace(text[begin])) ++begin;
  return text.substr(begin, end - begin);
}

std::string getName(const pugi::xml_node& node) { return node.name(); }

std::string getValue(const pugi::xml_node& node) { return trim(node.value()); }

std::string getValue(const pugi::xml_attribute& attribute) { return trim(attribute.value()); }

std::string getText(const pugi::xml_node& node) {
  std::string text;
  if (node.type() == pugi::node_element)
    appendTextBelow(node, text);
  else if (isCharacterData(node.type()))
    text = node.value();
  return trim(std::move(text));
}

std::string getText(const pugi::xpath_node& node) {
  if (node.attribute()) return getValue(node.attribute());
  return node.node() ? getText(node.node()) : std::string();
}

std::string getChildText(const pugi::xml_node& node) {
  std::string text;
  if (node.type() == pugi::node_element) {
    for (pugi::xml_node child : node.children())
      if (child.type() == pugi::node_pcdata) text += child.value();
  } else if (carriesValue(node.type())) {
    text = node.value();
  }
  return trim(std::move(text));
}

std::string getChildText(const pugi::xpath_node& node) {
  if (node.attribute()) return getValue(node.attribute());
  return node.node() ? getChildText(node.node()) : std::string();
}

std::string getAttributeValue(const pugi::xml_node& node, const std::string& name) {
  return node.attribute(name.c_str()).value();
}

bool hasAttribute(const pugi::xml_node& node, const std::string& name) {
  return static_cast<bool>(node.attribute(name.c_str()));
}

bool hasAttributes(const pugi::xml_node& node) { return static_cast<bool>(node.first_attribute()); }

bool hasChildren(const pugi::xml_node& node) { return static_cast<bool>(node.first_child()); }

void setText(pugi::xml_node node, const std::string& text) {
  if (text.empty()) return;
  if (node.type() == pugi::node_element) {
    removeChildren(node);
    node.append_child(pugi::node_pcdata).set_value(text.c_str());
  } else if (carriesValue(node.type())) {
    node.set_value(text.c_str());
  }
}

void setText(pugi::xml_node node, const char* text) {
  if (text) setText(node, std::string(text));
}

bool setAttribute(pugi::xml_node node, const std::string& name, const std::string& value) {
  pugi::xml_attribute attribute = node.attribute(name.c_str());
  if (!attribute) attribute = node.append_attribute(name.c_str());
  return attribute.set_value(value.c_str());
}

bool appendAttribute(pugi::xml_node node, const std::string& name, const std::string& value) {
  return node.append_attribute(name.c_str()).set_value(value.c_str());
}

bool setAttributeValue(pugi::xml_attribute attribute, const std::string& value) {
  return attribute.set_value(value.c_str());
}

void removeChildren(pugi::xml_node node) {
  // Collected first: removing a child while iterating would follow a freed
  // sibling link.
  std::vector<pugi::xml_node> children(node.begin(), node.end());
  for (pugi::xml_node& child : children) node.remove_child(child);
}

}  // namespace xpugi
