// The node-kind mask and the filter of the pugixml walkers.
#include "xpugi/filter_tree_walker.h"

namespace xpugi::Traversal {

TreeWalker::TreeWalker(std::uint32_t whatToShow, Callback&& callback) : whatToShow_(whatToShow) {
  callback_.swap(callback);
}

TreeWalker::~TreeWalker() { callback_ = nullptr; }

bool TreeWalker::begin(pugi::xml_node&) { return true; }
bool TreeWalker::end(pugi::xml_node&) { return true; }

bool TreeWalker::shows(const pugi::xml_node& node) const {
  const unsigned bit = (static_cast<unsigned>(node.type()) - 1u) % 32u;
  return (whatToShow_ >> bit) & 1u;
}

void TreeWalker::call(pugi::xml_node& node) const {
  if (callback_) callback_(node);
}

bool TreeWalker::for_each(pugi::xml_node& node) {
  if (shows(node)) call(node);
  return true;
}

FilterTreeWalker::FilterTreeWalker(std::uint32_t whatToShow, NodeFilter* filter, Callback&& callback)
    : TreeWalker(whatToShow, std::move(callback)), filter_(filter) {}

bool FilterTreeWalker::for_each(pugi::xml_node& node) {
  if (!shows(node)) return true;
  // Without a filter nothing can be judged: the walk ends as on a rejection.
  if (filter_ == nullptr) return false;
  switch (filter_->acceptNode(node)) {
    case NodeFilter::Accept:
      call(node);
      return true;
    case NodeFilter::Skip:
      return true;
    default:
      return false;
  }
}

}  // namespace xpugi::Traversal
