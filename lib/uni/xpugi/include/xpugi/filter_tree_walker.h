// pugixml walkers that hand the nodes of chosen kinds to a callback, and ask
// a node filter first in the filtering variant (the configuration checks
// visit every element this way). The walk is pugixml's traverse:
// node.traverse(walker) visits the node's descendants in document order.
#pragma once
#include <cstdint>
#include <functional>
#include <pugixml.hpp>

namespace xpugi::Traversal {

class NodeFilter {
 public:
  enum Verdict : std::int32_t { Accept = 1, Reject = 2, Skip = 3 };
  virtual ~NodeFilter() = default;
  // Accept: the callback gets the node. Skip: it does not, and the walk goes
  // on (into the node's children too). Reject or any other value ends the
  // whole walk.
  virtual std::int32_t acceptNode(pugi::xml_node node) = 0;
};

// Bit (t - 1) of the mask shows pugixml node type t (0x01 document, 0x02
// element, 0x04 character data, 0x08 CDATA, 0x10 comment, 0x20 processing
// instruction, 0x40 declaration, 0x80 document type); the empty type 0 maps
// to bit 31.
class TreeWalker : public pugi::xml_tree_walker {
 public:
  using Callback = std::function<void(pugi::xml_node&)>;

  // Takes the callback over; the argument is left empty. An empty callback
  // is allowed.
  TreeWalker(std::uint32_t whatToShow, Callback&& callback);
  ~TreeWalker() override;

  bool begin(pugi::xml_node& node) override;
  bool for_each(pugi::xml_node& node) override;
  bool end(pugi::xml_node& node) override;

 protected:
  bool shows(const pugi::xml_node& node) const;
  void call(pugi::xml_node& node) const;

 private:
  std::uint32_t whatToShow_;
  Callback callback_;
};

class FilterTreeWalker : public TreeWalker {
 public:
  // The filter is not owned and must outlive the walker.
  FilterTreeWalker(std::uint32_t whatToShow, NodeFilter* filter, Callback&& callback);

  bool for_each(pugi::xml_node& node) override;

 private:
  NodeFilter* filter_;
};

}  // namespace xpugi::Traversal
