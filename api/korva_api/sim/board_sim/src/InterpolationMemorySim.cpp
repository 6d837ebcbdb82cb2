/*
 * Simulates a table of interpolation points per channel, filled through one control register and
 * eight data registers. The control value chooses the page, the first point and the channels; each
 * data write then stores one point in all chosen channels.
 */
#include "board_sim/InterpolationMemorySim.h"

#include <string>

namespace sim {

InterpolationMemorySim* InterpolationMemorySim::of(const KorvaBoardSim& board) {
  return dynamic_cast<InterpolationMemorySim*>(board.block(kName));
}

void InterpolationMemorySim::resetRegisters() {
  control_ = 0;
  for (auto& channel : points_) channel.fill(0);
  if (!onBoard()) return;
  installHooks(board_->bar, this, {{kControl, &InterpolationMemorySim::onControl}});
  for (std::uint32_t k = 0; k < 8; ++k)
    installHooks(board_->bar, this, {{kData + 4 * k, &InterpolationMemorySim::onData}});
}

void InterpolationMemorySim::onData(KorvaBarSim&, std::uint32_t, std::uint32_t offset, std::uint32_t value) {
  // Without a selected page the data registers write nothing.
  if ((control_ >> 24) != 0xFF) return;
  // Control 0xFF100300 and a write to the third data register give point 16 + 2 = 18, stored in
  // channels 0 and 1.
  const std::uint32_t point = ((control_ >> 16) & 0xFF) + (offset - kData) / 4;
  if (point >= kPoints) return;
  for (std::uint32_t h = 0; h < kChannels; ++h) {
    if (control_ & (1u << (h + 8))) points_[h][point] = static_cast<std::int32_t>(value);
  }
}

pugi::xml_node InterpolationMemorySim::describe(pugi::xml_node parent, std::int32_t channel) const {
  for (std::uint32_t h = 0; h < kChannels; ++h) {
    // Channel -1 selects all channels.
    if (channel != -1 && channel != static_cast<std::int32_t>(h)) continue;
    pugi::xml_node element = parent.append_child("InterpolationMemory");
    element.append_attribute("Channel") = h;
    // The enable bits are bits 0 and up, apart from the write selection that starts at bit 8.
    element.append_attribute("Enabled") = (control_ & (1u << h)) != 0;
    std::string text;
    for (std::uint32_t k = 0; k < kPoints; ++k) {
      if (k != 0) text += ' ';
      text += std::to_string(points_[h][k]);
    }
    element.text() = text.c_str();
  }
  return parent;
}

}  // namespace sim
