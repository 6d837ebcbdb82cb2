// The 43XX_MULTI family's access to a channel's front-end chips, all 8-bit
// addresses on the channel's routed segment: TCA6408 0x40 and 0x42,
// TCA6424 0x44, AD5667 0x1E, MCP4725 0xC0, TPL0401A 0x5C. Each operation
// first selects the channel's multiplexer port (which stays selected) and
// then reads or writes one chip. The callers run under the API lock, which
// keeps the port selections of two channels from interleaving.
#pragma once
#include <bitset>
#include <cstdint>
#include <functional>

#include "HsMultiRoutes.h"

namespace device_update {

inline constexpr int kMultiTca6408First = 0x40;
inline constexpr int kMultiTca6408Second = 0x42;
inline constexpr int kMultiTca6424 = 0x44;
inline constexpr int kMultiAd5667 = 0x1E;
inline constexpr int kMultiMcp4725 = 0xC0;
inline constexpr int kMultiTpl0401 = 0x5C;

class DeviceUpdater_43XX_MULTI {
 public:
  using Fill8 = std::function<int(std::bitset<8>&)>;
  using Fill24 = std::function<int(std::bitset<24>&)>;

  explicit DeviceUpdater_43XX_MULTI(int board) : board_(board) {}

  int readTCA6424(const hs_multi::ChannelRoute& route, std::uint32_t& value) const;
  // Both AD5667 codes (voltage, current limit) in one transfer.
  int updateAD5667(const hs_multi::ChannelRoute& route, std::uint32_t first, std::uint32_t second) const;
  int updateMCP4725(const hs_multi::ChannelRoute& route, std::uint32_t value) const;
  // The low 8 bits reach the wiper.
  int updateTPL0401(const hs_multi::ChannelRoute& route, std::uint32_t value) const;
  // Read (the first TCA6408 always, the others unless skipRead; then the
  // fill starts from 0), fill, write whatever the fill answered. A read
  // that answers anything but 0 ends the operation with its code: without
  // the chip's image nothing is filled or written, so no relay is switched
  // by a guessed image.
  int updateTCA6408_1(const hs_multi::ChannelRoute& route, const Fill8& fill) const;
  int updateTCA6408_2(const hs_multi::ChannelRoute& route, const Fill8& fill, bool skipRead) const;
  int updateTCA6424(const hs_multi::ChannelRoute& route, const Fill24& fill, bool skipRead) const;

  int board() const { return board_; }

 private:
  int board_;
};

}  // namespace device_update
