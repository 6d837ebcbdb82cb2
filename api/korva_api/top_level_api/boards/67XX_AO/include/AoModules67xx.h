// The output modules of the 67xx analog-output boards. Every AO channel has
// a module on the board's I2C bus with a TCA6408 expander (8-bit 0x40) and
// an AK4452 DAC (8-bit 0x20); all modules share these addresses, so a
// PCA9546 in front of them connects one module at a time. Four-channel
// boards have one multiplexer (0xE0), eight-channel boards a second one
// (0xE2) for channels 4..7.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "Ak4452.h"
#include "PCA9546ChannelGuard.h"

namespace ao_67xx {

inline constexpr std::uint32_t kModuleBus = 0x40000;
inline constexpr int kExpanderAddress = 0x40;
inline constexpr int kDacAddress = 0x20;
inline constexpr int kDacRegisterCount = 13;

// Where a channel's module sits.
struct MuxSelection {
  std::uint8_t address = 0;  // 8-bit form, 0xE0 or 0xE2
  std::int32_t busWord = 0;
  std::int32_t muxChannel = 0;
};

// An AK4452 register list: entry n is register n, written when flagged.
using AK4452RegList = std::vector<i2c_ak4452::AK4452RegEntry>;

using ExpanderModifier = std::function<int(int& port)>;
using ExpanderModifierWith = std::function<int(int& port, void* extra)>;
using DacListProvider = std::function<int(AK4452RegList& list)>;

// True only when the board declares exactly eight AI channels. Throws
// "Singleton not instantiated" without a board manager.
bool isEightChannelAoBoard(int board);

// The module path of an AO channel. With the eight-channel flag, channel 8
// and above have no path: `selection` keeps what the caller put there and
// the answer is false.
bool aoChannelMuxSelection(bool eightChannels, int channel, MuxSelection& selection);

}  // namespace ao_67xx

namespace param_update {

// The two chip operations on a module whose multiplexer path the caller
// selected (the guard it passes proves it and deselects when it ends).
class ChannelUpdater_67xx_AO {
 public:
  explicit ChannelUpdater_67xx_AO(int board) : board_(board) {}

  // Read-modify-write of the expander's output port. A failed read
  // (positive code) returns at once: the modifier is not called and nothing
  // is written. The port is written also when the modifier failed. Results
  // merged in order. An empty modifier throws std::bad_function_call.
  int updateTCA6408(const ao_67xx::MuxSelection& selection, const i2c_generic::PCA9546ChannelGuard& guard,
                    const ao_67xx::ExpanderModifier& modifier) const;
  int updateTCA6408(const ao_67xx::MuxSelection& selection, const i2c_generic::PCA9546ChannelGuard& guard,
                    const ao_67xx::ExpanderModifierWith& modifier, void* extra) const;

  // The full list of 13 registers, every entry flagged, goes out in one
  // burst from register 0; any other list as its flagged entries one by one
  // in index order, stopping at the first failed write (an empty list
  // writes nothing). A list beyond register 0x0C answers 100010 and writes
  // nothing. An empty provider throws std::bad_function_call.
  int updateAK4452(const ao_67xx::MuxSelection& selection, const i2c_generic::PCA9546ChannelGuard& guard,
                   const ao_67xx::DacListProvider& provider) const;

 private:
  int writeExpander(const ao_67xx::MuxSelection& selection, const std::function<int(int&)>& modify) const;
  int board_;
};

}  // namespace param_update
