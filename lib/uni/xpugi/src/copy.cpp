// Node and document copies, and their comparison.
#include "xpugi/copy.h"

#include <cstring>

namespace xpugi {

// Copies nodes within or between pugixml trees and compares subtrees. The other appendCopy and
// appendChildCopies end in this function, while replaceChild and cloneDocument call pugixml's copy
// functions directly. A copy that pugixml refuses shows as an empty handle.
pugi::xml_node appendCopy(pugi::xml_node parent, const pugi::xml_node& node, bool deep) {
  if (!node) return {};
  if (deep) return parent.append_copy(node);
  // This makes an element whatever type node has: a text node, which has no name, gives an element
  // with an empty name.
  pugi::xml_node shallow = parent.append_child(node.name());
  if (shallow)
    for (pugi::xml_attribute attribute : node.attributes()) shallow.append_copy(attribute);
  return shallow;
}

pugi::xml_node appendCopy(const std::shared_ptr<pugi::xml_document>& parent, const pugi::xml_node& node, bool deep) {
  return parent ? appendCopy(static_cast<pugi::xml_node>(*parent), node, deep) : pugi::xml_node();
}

void appendChildCopies(pugi::xml_node parent, const pugi::xml_node& source, bool deep) {
  for (pugi::xml_node child : source.children()) appendCopy(parent, child, deep);
}

pugi::xml_node replaceChild(pugi::xml_node parent, const pugi::xml_node& replacement, const pugi::xml_node& oldChild) {
  // The copy goes in first because oldChild marks the place and must still be a child of parent; a
  // failed insertion then leaves oldChild untouched.
  pugi::xml_node copy = parent.insert_copy_before(replacement, oldChild);
  if (copy) parent.remove_child(oldChild);
  return copy;
}

xml_element replaceChildElement(pugi::xml_node parent, const pugi::xml_node& replacement,
                                const pugi::xml_node& oldChild) {
  // The check comes after the swap: for a text replacement it throws when the tree already holds
  // the copy.
  return toElement(replaceChild(parent, replacement, oldChild));
}

std::shared_ptr<pugi::xml_document> cloneDocument(const pugi::xml_node& node) {
  auto document = std::make_shared<pugi::xml_document>();
  // Only the children are copied: `<a><b/><c/></a>` gives a document with b and c at the top,
  // without a.
  for (pugi::xml_node child : node.children()) document->append_copy(child);
  return document;
}

std::shared_ptr<pugi::xml_document> cloneDocument(const std::shared_ptr<pugi::xml_document>& document) {
  return document ? cloneDocument(static_cast<const pugi::xml_node&>(*document))
                  : std::make_shared<pugi::xml_document>();
}

namespace {

bool sameHead(const pugi::xml_node& a, const pugi::xml_node& b) {
  if (a.type() != b.type() || std::strcmp(a.name(), b.name()) != 0 || std::strcmp(a.value(), b.value()) != 0)
    return false;
  pugi::xml_attribute x = a.first_attribute();
  pugi::xml_attribute y = b.first_attribute();
  for (; x && y; x = x.next_attribute(), y = y.next_attribute()) {
    if (std::strcmp(x.name(), y.name()) != 0 || std::strcmp(x.value(), y.value()) != 0) return false;
  }
  // With two attributes against three the loop stops after two, and the one left over makes the
  // heads differ.
  return !x && !y;
}

}  // namespace

// Both trees walked in step, without recursion: a deep document costs no
// stack.
bool sameContent(const pugi::xml_node& a, const pugi::xml_node& b) {
  if (!a || !b) return !a && !b;
  pugi::xml_node x = a;
  pugi::xml_node y = b;
  for (;;) {
    if (!sameHead(x, y)) return false;
    const pugi::xml_node childX = x.first_child();
    const pugi::xml_node childY = y.first_child();
    if (childX || childY) {
      if (!childX || !childY) return false;
      x = childX;
      y = childY;
      continue;
    }
    for (;;) {
      // Tested before any sibling step, since siblings of the start nodes are not part of the
      // comparison.
      if (x == a) return y == b;
      if (y == b) return false;
      const pugi::xml_node nextX = x.next_sibling();
      const pugi::xml_node nextY = y.next_sibling();
      if (nextX || nextY) {
        // For `<r><p/><q/></r>` against `<r><p/></r>`, r and p match, then q has no partner and
        // the result is false.
        if (!nextX || !nextY) return false;
        x = nextX;
        y = nextY;
        break;
      }
      x = x.parent();
      y = y.parent();
    }
  }
}

}  // namespace xpugi
