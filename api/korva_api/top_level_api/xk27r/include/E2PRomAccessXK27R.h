// The byte-level access to the EEPROM of an XK27R connector block and to
// its LED, over the block's serial link through the board. The connector
// block access (XK27RAccess) drives it; the EEPROM maintenance part of the
// library provides the implementation through the seam
// makeXK27RE2PRomAccess.
#pragma once
#include <cstdint>

namespace xk27r {

class E2PRomAccess_XK27R {
 public:
  virtual ~E2PRomAccess_XK27R() = default;
  // Opens the block's serial link for the board; `sizeInBits` is the size
  // of the block's EEPROM.
  virtual bool open(int board, std::uint32_t sizeInBits) = 0;
  // `count` bytes from `offset` into `buffer`; `bytesRead` says how many
  // arrived.
  virtual bool read(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count, std::uint32_t& bytesRead) = 0;
  // `count` bytes of `buffer` to `offset`; `bytesWritten` says how many were
  // written.
  virtual bool write(const std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count,
                     std::uint32_t& bytesWritten) = 0;
  // The EEPROM size given to open, in bits.
  virtual std::uint32_t sizeInBits() const = 0;
  // Switches the block's LED outputs on or off; true when the block was
  // sent the commands.
  virtual bool setLEDState(bool on) = 0;
};

}  // namespace xk27r
