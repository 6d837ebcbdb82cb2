// Configuration tree comparison, duplicate leaves and path edits.
#include "XMLCompare.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "ApiConfigDocument.h"
#include "XMLSupport.h"
#include "xpugi/text.h"

namespace {

// The group of a leaf: with depth 0 its parent's name; otherwise `path`,
// which the walk has extended by every group from the compared element
// down to the leaf's parent.
void addLeafDifference(const pugi::xml_node& leaf, const std::string& path, int depth,
                       std::map<std::string, NodeDifference>& differences) {
  const std::string group = depth == 0 ? std::string(leaf.parent().name()) : path;
  const std::string key = group.empty() ? std::string(leaf.name()) : group + "/" + leaf.name();
  differences[key] = NodeDifference{GetLeafValue(leaf), leaf.name(), group};
}

// The path below a group child of the element being walked.
std::string groupPathOf(const pugi::xml_node& group, const std::string& path, int depth) {
  if (depth == 0) return path;
  return path.empty() ? std::string(group.name()) : path + "/" + group.name();
}

// Every leaf below a first-tree node that has no partner.
void addSurplusDifferences(const pugi::xml_node& node, const std::string& path, int depth,
                           std::map<std::string, NodeDifference>& differences) {
  if (IsLeafNode(node)) return addLeafDifference(node, path, depth, differences);
  const std::string below = groupPathOf(node, path, depth);
  for (const pugi::xml_node& child : node.children()) {
    if (child.type() == pugi::node_element) addSurplusDifferences(child, below, depth, differences);
  }
}

bool sameKindOfChild(const pugi::xml_node& a, const pugi::xml_node& b) {
  return std::string_view(a.name()) == b.name() && SameIdentifyingAttributes(a, b);
}

// The partner of the first tree's child: the child of the second tree of
// the same kind and the same rank among the children of that kind.
pugi::xml_node partnerOf(const pugi::xml_node& child, const pugi::xml_node& second) {
  std::size_t rank = 0;
  for (pugi::xml_node earlier = child.previous_sibling(); earlier; earlier = earlier.previous_sibling()) {
    if (earlier.type() == pugi::node_element && sameKindOfChild(earlier, child)) ++rank;
  }
  for (const pugi::xml_node& candidate : second.children()) {
    if (candidate.type() != pugi::node_element || !sameKindOfChild(candidate, child)) continue;
    if (rank-- == 0) return candidate;
  }
  return {};
}

// The node itself when it is an element, else its next element sibling.
pugi::xml_node nextElement(pugi::xml_node node) {
  while (node && node.type() != pugi::node_element) node = node.next_sibling();
  return node;
}

// Whether the element children of both nodes are of the same kinds in the
// same order.
bool sameKindsInOrder(const pugi::xml_node& first, const pugi::xml_node& second) {
  pugi::xml_node a = nextElement(first.first_child());
  pugi::xml_node b = nextElement(second.first_child());
  for (; a && b; a = nextElement(a.next_sibling()), b = nextElement(b.next_sibling())) {
    if (!sameKindOfChild(a, b)) return false;
  }
  return !a && !b;
}

}  // namespace

bool IsLeafNode(const pugi::xml_node& node) {
  const pugi::xml_node child = node.first_child();
  return !child || (child.type() == pugi::node_pcdata && !child.next_sibling());
}

std::string GetLeafValue(const pugi::xml_node& leaf) {
  const std::string value = xpugi::getChildText(leaf);
  if (equalsIgnoreCase(leaf.name(), "StartCondition") && equalsIgnoreCase(value, "Auto")) return "False";
  return value;
}

namespace {

bool isTextSpace(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// GetLeafValue of a leaf (no child or one character-data child) without a
// copy: the trimmed text in the document, "False" for an "Auto" start
// condition. Leaves compare many thousands of times in a start.
std::string_view leafValueView(const pugi::xml_node& leaf) {
  const pugi::xml_node child = leaf.first_child();
  std::string_view text = child && child.type() == pugi::node_pcdata ? child.value() : "";
  while (!text.empty() && isTextSpace(text.back())) text.remove_suffix(1);
  while (!text.empty() && isTextSpace(text.front())) text.remove_prefix(1);
  if (sameTextIgnoringCase(leaf.name(), "StartCondition") && sameTextIgnoringCase(text, "Auto")) return "False";
  return text;
}

bool sameLeafValue(const pugi::xml_node& first, const pugi::xml_node& second) {
  if (IsLeafNode(first) && IsLeafNode(second)) return leafValueView(first) == leafValueView(second);
  return GetLeafValue(first) == GetLeafValue(second);
}

}  // namespace

bool IsSameLeaf(const pugi::xml_node& first, const pugi::xml_node& second) {
  if (!sameLeafValue(first, second)) return false;
  pugi::xml_attribute a = first.first_attribute();
  pugi::xml_attribute b = second.first_attribute();
  for (; a && b; a = a.next_attribute(), b = b.next_attribute()) {
    if (!sameTextIgnoringCase(a.value(), b.value())) return false;
  }
  return !a && !b;
}

void CompareNodes(const pugi::xml_node& first, const pugi::xml_node& second, const std::string& path, int depth,
                  std::map<std::string, NodeDifference>& differences) {
  if (IsLeafNode(first) && IsLeafNode(second)) {
    if (!IsSameLeaf(first, second)) addLeafDifference(first, path, depth, differences);
    return;
  }
  CompareChildNodes(first, second, path, depth, differences);
}

void CompareChildNodes(const pugi::xml_node& first, const pugi::xml_node& second, const std::string& path, int depth,
                       std::map<std::string, NodeDifference>& differences) {
  // Trees that list the same kinds of children in the same order (a
  // configuration and the one read back after applying it) pair each child
  // with the child at its place: that child is of its kind and has the same
  // rank among the children of that kind. Otherwise each partner is sought.
  const bool aligned = sameKindsInOrder(first, second);
  pugi::xml_node place = aligned ? nextElement(second.first_child()) : pugi::xml_node();
  for (const pugi::xml_node& child : first.children()) {
    if (child.type() != pugi::node_element) continue;
    const pugi::xml_node partner = aligned ? place : partnerOf(child, second);
    if (aligned) place = nextElement(place.next_sibling());
    if (!partner) {
      addSurplusDifferences(child, path, depth, differences);
    } else if (IsLeafNode(child) && IsLeafNode(partner)) {
      if (!IsSameLeaf(child, partner)) addLeafDifference(child, path, depth, differences);
    } else {
      CompareChildNodes(child, partner, groupPathOf(child, path, depth), depth, differences);
    }
  }
}

namespace {

// The walk of RemoveDuplicateLeafs. A node's key is its path of names from
// the walked node, '/'-joined; the walk keeps the current path in one text
// that grows and shrinks with it, and the first leaf of each key.
class DuplicateLeafWalk {
 public:
  // True when the node is a leaf equal to the first leaf of its key.
  bool visit(pugi::xml_node node) {
    const std::size_t mark = path_.size();
    if (mark > 0) path_ += '/';
    path_ += node.name();
    bool duplicate = false;
    if (!IsLeafNode(node)) {
      std::vector<pugi::xml_node> duplicates;
      for (pugi::xml_node child : node.children()) {
        if (visit(child)) duplicates.push_back(child);
      }
      for (pugi::xml_node& later : duplicates) node.remove_child(later);
    } else {
      const auto [entry, inserted] = seen_.try_emplace(path_, node);
      duplicate = !inserted && IsSameLeaf(entry->second, node);
    }
    path_.resize(mark);
    return duplicate;
  }

 private:
  std::string path_;
  std::unordered_map<std::string, pugi::xml_node> seen_;
};

// Whether a node the walk descends into has two children of one name. Two
// leaves share a key only below such a node: where their paths part, the
// two children on them are different nodes of the same name. `names` is
// scratch space for the walk.
bool hasSameNamedChildren(pugi::xml_node node, std::vector<std::string_view>& names) {
  if (IsLeafNode(node)) return false;
  names.clear();
  for (pugi::xml_node child : node.children()) names.emplace_back(child.name());
  std::sort(names.begin(), names.end());
  if (std::adjacent_find(names.begin(), names.end()) != names.end()) return true;
  for (pugi::xml_node child : node.children()) {
    if (hasSameNamedChildren(child, names)) return true;
  }
  return false;
}

}  // namespace

void RemoveDuplicateLeafs(pugi::xml_node node) {
  // Without two children of one name anywhere, no leaf repeats a key.
  std::vector<std::string_view> names;
  if (!hasSameNamedChildren(node, names)) return;
  DuplicateLeafWalk().visit(node);
}

bool SetTextAtPath(pugi::xml_node start, const std::string& path, std::size_t skip, const std::string& text) {
  std::vector<std::string> segments;
  for (std::size_t at = 0; at <= path.size();) {
    std::size_t end = path.find('/', at);
    if (end == std::string::npos) end = path.size();
    if (end > at) segments.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  if (segments.empty() || segments.size() < skip) return false;
  pugi::xml_node current = start;
  for (std::size_t i = skip; i < segments.size(); ++i) {
    const std::string& segment = segments[i];
    pugi::xml_node found =
        current.find_node([&segment](const pugi::xml_node& node) { return equalsIgnoreCase(node.name(), segment); });
    if (!found) return false;
    current = found;
  }
  xpugi::setText(current, text);
  return true;
}
