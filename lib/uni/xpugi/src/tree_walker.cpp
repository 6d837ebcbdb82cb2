// The enter/leave tree walk.
#include "xpugi/tree_walker.h"

namespace xpugi::Traversal::special {

bool traverse(const pugi::xml_node& start, XmlTreeWalker& walker) {
  pugi::xml_node root = start;
  walker.depth_ = -1;
  pugi::xml_node beginNode = root;
  if (!walker.begin(beginNode)) return false;

  pugi::xml_node current = root.first_child();
  if (current) ++walker.depth_;
  while (current && current != root) {
    if (!walker.for_each(current)) {
      walker.depth_ = -1;
      return false;
    }
    if (!current) break;  // the callback ended the walk
    if (pugi::xml_node child = current.first_child()) {
      ++walker.depth_;
      current = child;
    } else if (pugi::xml_node sibling = current.next_sibling()) {
      pugi::xml_node left = current;
      if (!walker.leave(left)) {
        walker.depth_ = -1;
        return false;
      }
      current = sibling;
    } else {
      // Climb out of every last child; the parent link also bounds a walk
      // whose callbacks moved it outside the start node's subtree.
      while (current && current != root && !current.next_sibling()) {
        --walker.depth_;
        pugi::xml_node left = current;
        if (!walker.leave(left)) {
          walker.depth_ = -1;
          return false;
        }
        current = current.parent();
      }
      if (current && current != root) current = current.next_sibling();
    }
  }
  walker.depth_ = -1;
  pugi::xml_node endNode = root;
  return walker.end(endNode);
}

bool TreeWalker::call(const Action& action, pugi::xml_node& node) const {
  unsigned type = node.type();
  if (type != 0 && (mask_ & (1u << (type - 1))) && action) action(node, type - 1);
  return true;
}

}  // namespace xpugi::Traversal::special
