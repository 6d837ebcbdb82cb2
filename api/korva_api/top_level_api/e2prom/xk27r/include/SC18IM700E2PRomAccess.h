// The EEPROM access of the XK27R connector block: the block's 16 KiB 24LC
// EEPROM (I2C address 0x50) and its LED outputs behind the NXP SC18IM700
// UART-to-I2C bridge, reached byte by byte through the board's UART
// registers. I2C transfers are framed as SC18IM700 command sequences:
//
//   "S", 0xA0, n + 2, address high, address low, n bytes, "P"   write
//   "S", 0xA0, 2, address high, address low, "S", 0xA1, n, "P"   read
//
// Transfers move at most 8 bytes and never cross one of the EEPROM's
// 32-byte pages; a failed pass over the range is repeated up to 5 times. The
// object keeps the board UART open from a successful open until it is
// destroyed or opened again. It has no lock: callers run under the API lock.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "E2PRomAccessXK27R.h"

namespace uart {
class ScopedUartAccess;
}

namespace xk27r {

class SC18IM700E2PRomAccess : public E2PRomAccess_XK27R {
 public:
  // Transfers end below this address: the EEPROM's 16 KiB less its last
  // byte.
  static constexpr std::uint32_t kAddressLimit = 0x4000;
  static constexpr std::uint32_t kStepBytes = 8;
  static constexpr std::uint32_t kPageBytes = 32;
  static constexpr int kPasses = 6;

  SC18IM700E2PRomAccess();
  ~SC18IM700E2PRomAccess() override;

  // Brings the bridge to 115,200 baud (from 9,600 baud when it does not
  // answer at once) and opens the board UART. `size` bounds the transfers
  // (0: only the address limit does).
  bool open(int board, std::uint32_t size) override;
  // False without an open UART, for a range past the size or reaching the
  // address limit (nothing is sent then), and after the last failed pass:
  // the whole buffer is zeroed and no byte counts as read.
  bool read(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count, std::uint32_t& bytesRead) override;
  // The same rules; each step is followed by the EEPROM's 10 ms write
  // cycle. A failed pass may leave its earlier steps written.
  bool write(const std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count,
             std::uint32_t& bytesWritten) override;
  // The size given to open.
  std::uint32_t sizeInBits() const override { return size_; }
  // GPIO0..3 of the bridge made push-pull outputs and driven high (on) or
  // low; false without an open UART or when a command was not sent.
  bool setLEDState(bool on) override;

  // The failed passes of the last read or write.
  int getRetryCount() const { return retries_; }

  // The step lengths of a range: 8 bytes at most, none crossing a page.
  static std::vector<std::uint32_t> stepsOf(std::uint32_t offset, std::uint32_t count);

 private:
  bool rangeAllowed(std::uint32_t offset, std::uint32_t count) const;
  int readBlock(std::uint32_t address, std::uint32_t count, std::uint8_t* out);
  int writeBlock(const std::uint8_t* data, std::uint32_t count, std::uint32_t address);

  int board_ = -1;
  std::unique_ptr<uart::ScopedUartAccess> uart_;  // open from a successful open on
  std::uint32_t size_ = 0;
  std::uint8_t deviceAddress_ = 0xA0;  // the EEPROM's write address; 0xA1 reads
  int retries_ = 0;
};

}  // namespace xk27r
