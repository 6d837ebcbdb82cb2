// Depth-first walk over a subtree with enter and leave callbacks. Unlike
// pugixml's own walker the callbacks get the node handle by reference: a
// callback that replaces the current node stores the node to go on from in
// it, and the walk continues there.
#pragma once
#include <cstdint>
#include <functional>
#include <pugixml.hpp>

namespace xpugi::Traversal::special {

class XmlTreeWalker {
 public:
  virtual ~XmlTreeWalker() = default;

  // A false result from begin, for_each or leave stops the walk, which then
  // returns false.
  virtual bool begin(pugi::xml_node& start) {
    (void)start;
    return true;
  }
  virtual bool for_each(pugi::xml_node& node) = 0;
  virtual bool leave(pugi::xml_node& node) {
    (void)node;
    return true;
  }
  // Its result is the walk's result.
  virtual bool end(pugi::xml_node& start) {
    (void)start;
    return true;
  }

  // Depth below the start node of the node being visited (0 for its
  // children); -1 outside a walk and in begin and end.
  int depth() const { return depth_; }

 private:
  friend bool traverse(const pugi::xml_node& start, XmlTreeWalker& walker);
  int depth_ = -1;
};

// Walks the descendants of start in document order: begin(start); then
// for_each for each descendant; leave for a childless node before the walk
// moves to its next sibling, and for every node it climbs out of (depth
// already decreased), the start node excluded; finally end(start). A node
// with children and a next sibling gets no leave. After for_each the walk
// goes on from the handle as for_each left it: its first child, else its
// next sibling, else up; an emptied handle ends the walk before end().
bool traverse(const pugi::xml_node& start, XmlTreeWalker& walker);

// Walker that calls onEnter from begin and for_each and onLeave from leave,
// for node types selected by the mask: bit (t - 1) selects pugixml node type
// t (1 document, 2 element, 3 character data, 4 CDATA, 5 comment,
// 6 processing instruction, 7 declaration, 8 document type). The callbacks
// get the node and t - 1. It never stops a walk.
class TreeWalker : public XmlTreeWalker {
 public:
  using Action = std::function<void(pugi::xml_node& node, unsigned typeIndex)>;

  TreeWalker(std::uint32_t mask, Action onEnter, Action onLeave)
      : mask_(mask), onEnter_(std::move(onEnter)), onLeave_(std::move(onLeave)) {}

  bool begin(pugi::xml_node& start) override { return call(onEnter_, start); }
  bool for_each(pugi::xml_node& node) override { return call(onEnter_, node); }
  bool leave(pugi::xml_node& node) override { return call(onLeave_, node); }
  bool end(pugi::xml_node&) override { return true; }

 private:
  bool call(const Action& action, pugi::xml_node& node) const;

  std::uint32_t mask_;
  Action onEnter_;
  Action onLeave_;
};

}  // namespace xpugi::Traversal::special
