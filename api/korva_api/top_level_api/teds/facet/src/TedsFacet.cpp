// A board's TEDS state.
#include "TedsFacet.h"

#include <fmt/core.h>

namespace {
constexpr char kAiTedsExRoot[] = "AITEDSEx";
std::string aiChannelName(int channel) { return fmt::format("AI{}", channel); }
}  // namespace

TedsFacet::TedsFacet() : aiTedsEx_(std::make_shared<pugi::xml_document>()) {}

std::string TedsFacet::chainSelector(int channel) const {
  auto it = chainSelectors_.find(channel);
  return it == chainSelectors_.end() ? std::string() : it->second;
}

pugi::xml_node TedsFacet::aiTedsExNode(int channel) const {
  return aiTedsEx_->document_element().child(aiChannelName(channel).c_str());
}

void TedsFacet::setAiTedsExData(int channel, pugi::xml_node data) {
  pugi::xml_node root = aiTedsEx_->document_element();
  if (!root) root = aiTedsEx_->append_child(kAiTedsExRoot);
  std::string name = aiChannelName(channel);
  pugi::xml_node node = root.child(name.c_str());
  if (!node) node = root.append_child(name.c_str());
  while (node.first_child()) node.remove_child(node.first_child());
  for (pugi::xml_node child : data.children()) node.append_copy(child);
}

std::shared_ptr<teds::TEDSHWCache> TedsFacet::tedsHWCache(int channel) {
  std::shared_ptr<teds::TEDSHWCache>& cache = caches_[channel];
  if (!cache) cache = std::make_shared<teds::TEDSHWCache>();
  return cache;
}

std::shared_ptr<const IfKADData> TedsFacet::adapterData(int channel) const {
  auto it = adapters_.find(channel);
  return it == adapters_.end() ? nullptr : it->second;
}

void TedsFacet::setAdapterData(int channel, std::shared_ptr<const IfKADData> data) {
  if (data) {
    adapters_[channel] = std::move(data);
  } else {
    adapters_.erase(channel);
  }
}

void TedsFacet::onBoardClear() {
  chainSelectors_.clear();
  aiTedsEx_->reset();
  aiTedsEx_->append_child(kAiTedsExRoot);
}
