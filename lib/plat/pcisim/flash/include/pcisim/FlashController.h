// The command rules of the Avalon boards' configuration flash controller,
// as a serial NOR flash keeps them: the write-enable latch that a sector
// erase and a status write need just before and clear, the status
// register's block-protect bits under which erases and programming change
// nothing. One model for every stand-in of the flash: the simulated PCI
// function and the library's board driver model.
#pragma once
#include <cstdint>
#include <optional>

namespace pcisim {

class FlashController {
 public:
  static constexpr std::uint32_t kSize = 16u << 20;
  static constexpr std::uint32_t kSectorSize = 0x10000;
  // In the board's register space 3, behind the flash's bytes.
  static constexpr std::uint32_t kStatusRegister = 0x1000000;
  static constexpr std::uint32_t kControlRegister = 0x100000C;
  static constexpr std::uint32_t kBusy = 0x01;
  static constexpr std::uint32_t kWriteEnableLatch = 0x02;
  static constexpr std::uint32_t kProtectBits = 0x5C;  // bits 2, 3, 4 and 6
  // Control commands: the low byte; the sector or status value above it.
  static constexpr std::uint32_t kEraseSector = 2;
  static constexpr std::uint32_t kWriteStatus = 3;
  static constexpr std::uint32_t kWriteEnable = 4;

  // The status register without the busy bit.
  std::uint32_t status() const { return status_ | (writeEnabled_ ? kWriteEnableLatch : 0); }
  // A word written to the control register; the sector to erase when it is
  // an erase the flash carries out.
  std::optional<std::uint32_t> control(std::uint32_t word);
  bool protectedFlash() const { return (status_ & kProtectBits) != 0; }
  // The status bits as set up (the busy bit and the latch are not kept).
  void setStatusBits(std::uint32_t bits) { status_ = bits & ~(kBusy | kWriteEnableLatch); }
  std::uint32_t statusBits() const { return status_; }

 private:
  std::uint32_t status_ = 0;
  bool writeEnabled_ = false;
};

}  // namespace pcisim
