// Reading and writing names, values, texts and attributes. Getters never
// throw; a missing node or attribute gives an empty string. Trimmed results
// lose the C library's white space at both ends.
#pragma once
#include <pugixml.hpp>
#include <string>

namespace xpugi {

// Removes white space at the end, then at the start.
std::string trim(std::string text);

std::string getName(const pugi::xml_node& node);
// The value, trimmed.
std::string getValue(const pugi::xml_node& node);
std::string getValue(const pugi::xml_attribute& attribute);

// Element: every character-data and CDATA node below it, at any depth, in
// document order; character-data or CDATA node: its own value; other types
// (documents included): empty. Trimmed.
std::string getText(const pugi::xml_node& node);
// Node result: as above; attribute result: the attribute's trimmed value.
std::string getText(const pugi::xpath_node& node);

// Element: its direct character-data children only; character-data, CDATA,
// comment or processing-instruction node: its own value; else empty.
// Trimmed.
std::string getChildText(const pugi::xml_node& node);
std::string getChildText(const pugi::xpath_node& node);

// The attribute's value, untrimmed; empty when missing.
std::string getAttributeValue(const pugi::xml_node& node, const std::string& name);
bool hasAttribute(const pugi::xml_node& node, const std::string& name);
bool hasAttributes(const pugi::xml_node& node);
bool hasChildren(const pugi::xml_node& node);

// Empty or null text: nothing. Element: all children replaced by one
// character-data node. Character-data, CDATA, comment or processing
// instruction: its value set. Other types: left alone.
void setText(pugi::xml_node node, const std::string& text);
void setText(pugi::xml_node node, const char* text);

// Sets the attribute, appending it when missing; false for an empty handle.
bool setAttribute(pugi::xml_node node, const std::string& name, const std::string& value);
// Appends a new attribute even when one of that name exists.
bool appendAttribute(pugi::xml_node node, const std::string& name, const std::string& value);
bool setAttributeValue(pugi::xml_attribute attribute, const std::string& value);

// Removes every child of node.
void removeChildren(pugi::xml_node node);

}  // namespace xpugi
