// Serialisation to strings and files, UTF-8 without byte-order mark. With
// indent, one node per line indented by "\t"; without, the raw form.
#pragma once
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <string_view>

namespace xpugi {

// The document with an XML declaration first, unless it has one.
std::string documentToString(const pugi::xml_document& document, bool indent);
std::string documentToString(const std::shared_ptr<pugi::xml_document>& document, bool indent);

// The node and its subtree, without a declaration.
std::string toString(const pugi::xml_node& node, bool indent);
// Empty unless the result is a node.
std::string toString(const pugi::xpath_node& node, bool indent);

// Writes the node as toString does into the file at the UTF-8 path (created
// or truncated). True only when the whole text reached the file.
bool saveDocumentFile(const pugi::xml_node& node, const std::string& path, bool indent);
// Writes the text (a node's toString, kept for several files) into the
// file as saveDocumentFile writes a node: the same bytes, the same result.
bool saveTextFile(std::string_view text, const std::string& path);

}  // namespace xpugi
