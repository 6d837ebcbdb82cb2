// The 52xx LV ACC boards' access to a channel's front end. Each of the six
// AI channels has a branch of a PCA9546 multiplexer (channels 0..3 behind
// 0xE0, 4 and 5 behind 0xE2, all on bus 0x40000) carrying a TCA6424 (0x44)
// with the channel's front-end control word and an MCP4725 (0xC0) for the
// excitation current; addresses in 8-bit form. A BAR1 register (0x40C0)
// holds the input-mode nibble of every channel.
//
// Front-end control word (TCA6424 outputs, bit 0 least significant):
//   0, 2, 3, 14, 15  input switches of mode and input type
//   1, 12, 13, 16    range relays
//   4                AC coupling
//   8..11            capacitive-divider trim
//   17               set by the bring-up, kept by every later change
//   21               channel active
//   22, 23           analog low-pass selection
#pragma once
#include <bitset>
#include <cstdint>
#include <functional>
#include <optional>

namespace device_update {

// The multiplexer branch of one channel.
struct MuxSelection {
  std::uint8_t muxAddress = 0;  // 8-bit form
  std::int32_t busWord = 0;
  std::int32_t muxChannel = 0;  // 0..3
};

inline constexpr int kLvAccChannels = 6;
inline constexpr int kTca6424Address = 0x44;
inline constexpr int kMcp4725Address = 0xC0;
inline constexpr std::uint32_t kMcp4725MaxCode = 0xFFF;

using FrontEndControlWord = std::bitset<24>;
// Changes bits of the word; answers a result code.
using ControlWordModifier = std::function<int(FrontEndControlWord&)>;

class DeviceUpdater_52XX_LV_ACC {
 public:
  explicit DeviceUpdater_52XX_LV_ACC(int board) : board_(board) {}

  // The DAC code (12 bits reach the chip). A failed select answers its code
  // and writes nothing; the branch stays selected otherwise.
  int updateMCP4725(const MuxSelection& selection, std::uint16_t code) const;
  // Read-modify-write of the control word (from 0 when skipRead). A failed
  // read writes nothing; the word is written whatever the modifier
  // answered. The branch is deselected at the end in every case.
  int updateTCA6424(const MuxSelection& selection, const ControlWordModifier& modifier, bool skipRead) const;

  int board() const { return board_; }

 private:
  int board_;
};

}  // namespace device_update

namespace lv_acc_52xx {

// The branch of channel 0..5 of the six-channel layout; empty for any other
// channel or layout, so that no request reaches a neighbour's chips.
std::optional<device_update::MuxSelection> getChannelMuxSelection(int layout, int channel);
// The channel itself: the FPGA numbers the channels as the host does.
int toHardwareChannel(int layout, int channel);

// The kinds of setChannelInputModeRegister.
inline constexpr int kInputModeIepe = 4;     // nibble 8 (IEPE and Calibration)
inline constexpr int kInputModeOff = 55;     // nibble 0
inline constexpr int kInputModeVoltage = 1;  // nibble 4 (any other kind)

// The channel's nibble of BAR1 0x40C0. The register holds every channel's
// nibble: when it cannot be read nothing is written (100010), so no other
// channel's mode is lost; 100010 when the write fails; 120012 for a channel
// outside 0..5.
int setChannelInputModeRegister(int board, int channel, int kind);

}  // namespace lv_acc_52xx
