// The 43xx ACC family's access to a channel's front-end chips: every AI
// channel has a PCA9546 multiplexer port of its own, behind which sit two
// TCA6408 expanders (0x40, 0x42), a TCA6424 expander (0x44) and an MCP4725
// DAC (0xC0), all 8-bit addresses. Each operation routes the bus to the
// channel's port (which stays selected) and then reads, fills and writes
// one chip. The callers run under the API lock, which keeps the port
// selections of two channels from interleaving.
#pragma once
#include <bitset>
#include <cstdint>
#include <functional>

namespace device_update {

// Where a channel's chips sit: the multiplexer's 8-bit address, the I2C
// bus mask and the multiplexer port (0..3).
struct DeviceLocation {
  std::uint32_t muxAddress = 0xE0;
  std::uint32_t busMask = 0;
  std::uint32_t port = 0;
};

inline constexpr int kTca6408FirstAddress = 0x40;
inline constexpr int kTca6408SecondAddress = 0x42;
inline constexpr int kTca6424Address = 0x44;
inline constexpr int kMcp4725Address = 0xC0;

// Changes a chip's output image; answers a result code.
using Fill8 = std::function<int(std::bitset<8>&)>;
using Fill24 = std::function<int(std::bitset<24>&)>;

class DeviceUpdater_43XX_ACC {
 public:
  explicit DeviceUpdater_43XX_ACC(int board) : board_(board) {}

  // The DAC code (12 bits reach the chip).
  int updateMCP4725(const DeviceLocation& location, std::uint16_t value) const;
  // The second TCA6408's output image: read (unless skipRead; then the
  // fill starts from 0), filled, written whatever the fill answered. A
  // read that answers anything but 0 ends the operation with its code:
  // without the chip's image nothing is filled or written, so no relay
  // of the expander is switched by a guessed image.
  int updateTCA6408_2(const DeviceLocation& location, const Fill8& fill, bool skipRead) const;
  // The same for the TCA6424's 24-bit image.
  int updateTCA6424(const DeviceLocation& location, const Fill24& fill, bool skipRead) const;

  int board() const { return board_; }

 private:
  int board_;
};

}  // namespace device_update
