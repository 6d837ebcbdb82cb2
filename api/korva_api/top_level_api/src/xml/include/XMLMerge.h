// The tree operations the board description is assembled from: the block
// expansion (numbered copies of every element with a `BlockCnt`, their
// indices substituted into names, attribute values and texts) and the
// structural merge of a general fragment with an override fragment. Both
// work in place on pugixml trees and keep no state.
#pragma once
#include <memory>
#include <pugixml.hpp>

#include "xpugi/element.h"

// The most copies one block makes; a larger `BlockCnt` is refused (logged)
// and the element removed, as for a count that is no number.
inline constexpr int kMaxBlockCount = 1024;

// Expands every block in the subtree (the node itself included). True.
bool expandBlockCnt(pugi::xml_node pNode);

// A new document with root `Properties` holding the general children, each
// merged with the subtype child that matches it, then the unmatched subtype
// children.
std::shared_ptr<pugi::xml_document> mergeAllToDocument(xpugi::xml_element pGeneralNode,
                                                       xpugi::xml_element pSubTypeNode);
// Appends the merge of the two (either may be empty) to parent.
void mergeNodes(xpugi::xml_element pBaseNode, xpugi::xml_element pOverrideNode, pugi::xml_node parent);
// Merges the override into the result element; may redirect the handle to
// the override itself when both are leaf groups.
void replaceGeneralNode(pugi::xml_node& pResultNode, pugi::xml_node pOverrideNode);
