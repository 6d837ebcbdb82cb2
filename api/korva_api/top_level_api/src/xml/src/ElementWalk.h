// The element walk of the XML steps that change the tree as they go: the
// order and the leave calls of xpugi's tree walker with an element mask, the
// callbacks called directly instead of through the walker's std::function.
#pragma once
#include <pugixml.hpp>

namespace korva_xml {

// Walks the descendants of `root` in document order (the root itself is
// neither entered nor left). `enter(node)` gets the handle and may change it:
// the walk goes on from where it leaves it, and an emptied handle ends the
// walk. When it returns false the walk goes on as after the node's subtree
// without entering it. `leave(node)` is called for a childless node before
// the walk moves to its next sibling and for every node the walk climbs out
// of; a node with children and a next sibling gets none. Both are called
// for elements only.
template <class Enter, class Leave>
void walkElementsBelow(const pugi::xml_node& root, Enter&& enter, Leave&& leave) {
  auto leaveElement = [&leave](pugi::xml_node left) {
    if (left.type() == pugi::node_element) leave(left);
  };
  auto climb = [&](pugi::xml_node& current) {
    // The parent link also bounds a walk whose steps moved it outside the
    // root's subtree.
    while (current && current != root && !current.next_sibling()) {
      leaveElement(current);
      current = current.parent();
    }
    if (current && current != root) current = current.next_sibling();
  };
  pugi::xml_node current = root.first_child();
  while (current && current != root) {
    const bool descend = current.type() != pugi::node_element || enter(current);
    if (!current) break;
    pugi::xml_node child = current.first_child();
    if (!descend && child) {
      if (pugi::xml_node sibling = current.next_sibling())
        current = sibling;
      else
        climb(current);
    } else if (child) {
      current = child;
    } else if (pugi::xml_node sibling = current.next_sibling()) {
      leaveElement(current);
      current = sibling;
    } else {
      climb(current);
    }
  }
}

// The node after `at` in document order within the subtree of `root`
// (which holds `at`); empty after the last. A walk that does not change the
// tree: for (at = root.first_child(); at; at = nextBelow(at, root)).
inline pugi::xml_node nextBelow(pugi::xml_node at, const pugi::xml_node& root) {
  if (pugi::xml_node child = at.first_child()) return child;
  while (at && at != root && !at.next_sibling()) at = at.parent();
  return at && at != root ? at.next_sibling() : pugi::xml_node();
}

}  // namespace korva_xml
