// The eight-channel 12-bit DAC DAC7678, each channel with an input and a
// DAC register. A frame is the command byte (command in bits 7..4, channel
// in bits 3..0, 0xF for all) and two data bytes holding the code
// left-aligned. Commands 0 (load input), 1 (update from input), 2 (load
// input, update all) and 3 (load and update) are kept; power, reference
// and the rest are taken and ignored. Reads are not modelled.
#pragma once
#include <array>
#include <cstdint>

#include "sim_chips/AddressedChip.h"

namespace korva_api_sim::dac7678 {

class Device : public AddressedChip {
 public:
  explicit Device(std::uint8_t address) : AddressedChip("DAC7678", address) {}
  // The DAC register (the output code) of channel 0..7.
  std::uint16_t code(std::uint32_t channel) const;

 protected:
  void onReset() override;
  void onStart() override { frameBytes_ = 0; }
  void onWrite(std::uint8_t data) override;
  // <Channel Index="n" Code="c" Input="i"/> for the eight channels.
  void describeContent(pugi::xml_node device) const override;

 private:
  void execute();
  std::array<std::uint8_t, 3> frame_{};
  int frameBytes_ = 0;
  std::array<std::uint16_t, 8> input_{};
  std::array<std::uint16_t, 8> dac_{};
};

}  // namespace korva_api_sim::dac7678
