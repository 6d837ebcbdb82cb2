// The type-0 configuration space of a simulated PCI function, made from the
// function's hardware ID ("PCI\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01"):
// identification, command register, memory BARs with the sizing protocol
// (write all ones, read the size mask back) and the interrupt line.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pcisim {

struct PciIds {
  std::uint16_t vendor = 0;
  std::uint16_t device = 0;
  std::uint16_t subsystemVendor = 0;
  std::uint16_t subsystem = 0;
  std::uint8_t revision = 0;
};

// "PCI\" then VEN_ and DEV_ of four hexadecimal digits, optionally SUBSYS_
// (eight digits: subsystem id, then subsystem vendor) and REV_ (two), joined
// by '&', any case. False with `error` for anything else.
bool parseHardwareId(std::string_view hardwareId, PciIds& ids, std::string& error);

inline constexpr std::size_t kConfigSpaceSize = 256;
inline constexpr std::size_t kBarCount = 6;

class ConfigSpace {
 public:
  static constexpr std::uint16_t kCommandMemory = 0x0002;
  static constexpr std::uint16_t kCommandBusMaster = 0x0004;
  static constexpr std::uint16_t kCommandInterruptDisable = 0x0400;
  // Data acquisition and signal processing controller, other.
  static constexpr std::uint32_t kClassCode = 0x118000;

  // barSizes: the memory BARs in PCI order, each a power of two of at
  // least 16 bytes; addresses: where each one is decoded.
  ConfigSpace(const PciIds& ids, const std::vector<std::uint32_t>& barSizes,
              const std::vector<std::uint32_t>& barAddresses, std::uint8_t interruptLine);

  // False (nothing read or written) for a range outside the 256 bytes.
  // Writes change only the command register's memory, bus-master and
  // interrupt-disable bits, the BAR address bits and the interrupt line.
  bool read(std::size_t offset, void* buffer, std::size_t length) const;
  bool write(std::size_t offset, const void* buffer, std::size_t length);

  std::uint32_t read32(std::size_t offset) const;
  std::uint16_t command() const;
  // The address a BAR decodes at the moment (the size-probe value is no
  // address: it answers the mask until an address is written back).
  std::uint32_t barAddress(std::size_t bar) const;
  std::size_t barCount() const { return sizes_.size(); }
  std::uint32_t barSize(std::size_t bar) const { return bar < sizes_.size() ? sizes_[bar] : 0; }

 private:
  void writeByte(std::size_t offset, std::uint8_t value);
  void storeBar(std::size_t bar);

  std::array<std::uint8_t, kConfigSpaceSize> bytes_{};
  std::vector<std::uint32_t> sizes_;
  std::array<std::uint32_t, kBarCount> addresses_{};
};

}  // namespace pcisim
