// Copies of nodes, children and whole documents, and the comparison of
// what a copy keeps.
#pragma once
#include <memory>
#include <pugixml.hpp>

#include "xpugi/element.h"

namespace xpugi {

// deep: a full copy of node appended to parent. Otherwise a new element with
// node's name and copies of its attributes only. Empty when node is empty
// or parent cannot take it.
pugi::xml_node appendCopy(pugi::xml_node parent, const pugi::xml_node& node, bool deep);
pugi::xml_node appendCopy(const std::shared_ptr<pugi::xml_document>& parent, const pugi::xml_node& node, bool deep);

// appendCopy for every child of source, in order.
void appendChildCopies(pugi::xml_node parent, const pugi::xml_node& source, bool deep);

// Puts a full copy of replacement in oldChild's place. When no copy can be
// made nothing changes and the result is empty.
pugi::xml_node replaceChild(pugi::xml_node parent, const pugi::xml_node& replacement, const pugi::xml_node& oldChild);
// The same, with the result checked to be an element.
xml_element replaceChildElement(pugi::xml_node parent, const pugi::xml_node& replacement,
                                const pugi::xml_node& oldChild);

// A new document whose top-level nodes are full copies of node's children;
// for a document handle, a copy of the whole document.
std::shared_ptr<pugi::xml_document> cloneDocument(const pugi::xml_node& node);
// A copy of the document; an empty one for a null pointer.
std::shared_ptr<pugi::xml_document> cloneDocument(const std::shared_ptr<pugi::xml_document>& document);

// Whether the two subtrees hold the same: node for node the same type,
// name, value and attributes in the same order. Two null nodes are the
// same; a null node is not the same as any other.
bool sameContent(const pugi::xml_node& a, const pugi::xml_node& b);

}  // namespace xpugi
