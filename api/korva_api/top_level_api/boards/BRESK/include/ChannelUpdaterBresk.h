// The front ends of the Bresk I/O modules on the module's I2C bus 1: each
// AI channel's TCA6408 expander (0x40) and TPL0401 trim potentiometer
// (0x5C) sit behind one port of a PCA9546 multiplexer, 0xE0 for AI0..AI3
// and 0xE2 for AI4..AI7; the module expander (0x42) is not multiplexed.
// Addresses are in the 8-bit form.
#pragma once
#include <cstdint>

namespace param_update::traits::bresk {

inline constexpr std::int32_t kModuleBus = 1;
inline constexpr int kFrontEndExpander = 0x40;
inline constexpr int kTrimPotentiometer = 0x5C;
inline constexpr int kModuleExpander = 0x42;
// A multiplexer port that could not be selected: a generic failure without
// a text of its own.
inline constexpr int kMuxSelectFailed = 12121212;

struct MuxSelection {
  std::uint8_t muxAddress = 0;  // 8-bit form
  std::int32_t bus = kModuleBus;
  std::int32_t muxChannel = 0;
};

// Channels 8 and above map to ports 4 and up, which the multiplexer
// refuses: no module has them.
MuxSelection channelMuxSelection(int channel);

class ChannelUpdaterBresk {
 public:
  // Selects the channel's port, writes the expander's output register (or
  // the potentiometer's wiper, the low byte of `value`) and deselects the
  // multiplexer again, whatever happened. kMuxSelectFailed, with nothing
  // written, when the port cannot be selected; else the write's result,
  // logged when not 0.
  static int updateTCA6408(int board, const MuxSelection& selection, std::uint8_t byte);
  static int updateTPL0401(int board, const MuxSelection& selection, int value);
};

}  // namespace param_update::traits::bresk
