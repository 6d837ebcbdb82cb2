// Leaf-by-leaf comparison of two configuration trees (each difference a
// string command: target, item, value), removal of leaves that repeat an
// earlier leaf of the same path and value, and setting the text at a path
// of element names.
#pragma once
#include <map>
#include <pugixml.hpp>
#include <string>

struct NodeDifference {
  std::string Value;   // the leaf's value in the first tree
  std::string Item;    // the leaf's name
  std::string Target;  // the leaf's group
};

// Adds a difference for every leaf of the first tree that differs from its
// partner in the second or has none. Element children are paired by name
// and identifying attributes, the n-th of a kind with the n-th. A leaf's
// target (its group) is, with depth 0, its parent's name; otherwise `path`
// followed by the names of the groups between the compared element and the
// leaf ("BoardId00/AcqProp/Timing/SystemTime" for Year below SystemTime).
void CompareNodes(const pugi::xml_node& first, const pugi::xml_node& second, const std::string& path, int depth,
                  std::map<std::string, NodeDifference>& differences);
void CompareChildNodes(const pugi::xml_node& first, const pugi::xml_node& second, const std::string& path, int depth,
                       std::map<std::string, NodeDifference>& differences);
bool IsSameLeaf(const pugi::xml_node& first, const pugi::xml_node& second);
std::string GetLeafValue(const pugi::xml_node& leaf);
bool IsLeafNode(const pugi::xml_node& node);

void RemoveDuplicateLeafs(pugi::xml_node node);

// Follows the "/"-separated names (any case, anywhere below the node
// reached so far) after skipping `skip` of them and sets the text there.
bool SetTextAtPath(pugi::xml_node start, const std::string& path, std::size_t skip, const std::string& text);
