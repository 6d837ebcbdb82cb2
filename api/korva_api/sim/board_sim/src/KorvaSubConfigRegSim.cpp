#include "board_sim/KorvaSubConfigRegSim.h"

#include <fmt/format.h>

#include <algorithm>

namespace sim {
namespace {

// The first window addressed four sub-boards; a board describes up to 32
// AI channels.
constexpr std::int32_t kFirstWindowSets = 4;
constexpr std::int32_t kMostChannels = 32;

}  // namespace

KorvaSubConfigRegSim* KorvaSubConfigRegSim::of(const KorvaBoardSim& board) {
  return dynamic_cast<KorvaSubConfigRegSim*>(board.block(kName));
}

void KorvaSubConfigRegSim::installCallbacks() {
  if (!board_) return;
  const std::int32_t archetype = board_->archetype();
  if (archetype != 4 && archetype != 17) return;
  const std::int32_t described = board_->host ? board_->host->aiChannelCount() : 0;
  channels_ = static_cast<std::uint32_t>(std::clamp(described, kFirstWindowSets, kMostChannels));
  values_.clear();
  KorvaBarSim& bar = board_->bar;
  installHooks(bar, this, {{kSelect, &KorvaSubConfigRegSim::onSelect}});
  bar.clearReadCallback(1, kSelect);
  bar.setReadCallback(1, kSelect,
                      [this](KorvaBarSim&, std::uint32_t, std::uint32_t, std::uint32_t) { return selected_; });
  for (std::uint32_t offset : kRegisters) {
    installHooks(bar, this, {{offset, &KorvaSubConfigRegSim::onConfigWrite}});
    for (std::uint32_t channel = 0; channel < channels_; ++channel) values_[{channel, offset}] = 0;
  }
}

void KorvaSubConfigRegSim::onConfigWrite(KorvaBarSim&, std::uint32_t, std::uint32_t offset, std::uint32_t value) {
  const auto found = values_.find({selected_, offset});
  if (found != values_.end()) found->second = value;
}

pugi::xml_node KorvaSubConfigRegSim::describe(pugi::xml_node parent, std::int32_t subBoard) {
  // Another archetype keeps no set: its four elements report errors.
  const std::uint32_t sets = channels_ == 0 ? kFirstWindowSets : channels_;
  for (std::uint32_t b = 0; b < sets; ++b) {
    if (subBoard != -1 && subBoard != static_cast<std::int32_t>(b)) continue;
    pugi::xml_node element = parent.append_child("KorvaSubConfigRegisters");
    element.append_attribute("Channel") = b;
    for (std::uint32_t offset : kRegisters) {
      pugi::xml_node reg = element.append_child("Register");
      reg.append_attribute("Address") = fmt::format("{:04X}", offset).c_str();
      const auto found = values_.find({b, offset});
      reg.text() = found == values_.end() ? "Internal Error" : fmt::format("{:08X}", found->second).c_str();
    }
  }
  return parent;
}

}  // namespace sim
