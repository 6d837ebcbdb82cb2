// The serial EEPROM of the 24LC family: two address bytes, 32-byte pages.
// A write stores its data bytes in a copy of the addressed page, wrapping
// inside the page, and the copy reaches the memory with the STOP; a read
// runs on from the address pointer and wraps at the end of the memory.
// There is no write-cycle time and no write protection.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>

#include "sim_chips/TransferStateChip.h"
#include "uni/buffer.h"

class I2CDevice_24LCXX : public korva_api_sim::TransferStateChip {
 public:
  static constexpr std::uint64_t kPageSize = 32;

  I2CDevice_24LCXX() : TransferStateChip(0) {}
  // A new zeroed memory of that many bytes. 0 changes nothing; a failed
  // allocation leaves the memory empty. Both answer false.
  bool setMemorySize(std::size_t bytes);
  // Copies `count` bytes to the offset; false and nothing copied when they
  // do not fit.
  bool writeMemory(const std::uint8_t* source, std::size_t offset, std::size_t count);
  std::size_t memorySize() const;
  std::uint8_t memoryByte(std::size_t offset) const;
  // Copies `count` bytes from the offset; false and nothing copied when
  // they do not lie within the memory.
  bool readMemory(std::uint8_t* target, std::size_t offset, std::size_t count) const;
  // How often the memory's bytes were written (a page at a STOP, or
  // writeMemory): a reader that kept a copy knows it is still current.
  std::uint64_t memoryWrites() const;

  // <Device PartNumber="24LCxx" Address="0x.." ROMSize="n"> with the whole
  // memory in Base64 as <MemoryDump>, or <MemoryDump Error="No Data"/>.
  pugi::xml_node describe(pugi::xml_node parent) override;
  // Any address; the memory stays as it is.
  bool setAddress(std::uint8_t address) override;
  bool drivesNextRead() const override;

 protected:
  // A memory that was never sized refuses data transfers (513).
  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readStep(std::uint8_t* out, bool start, bool stop) override;

 private:
  enum State : std::int32_t { kHighAddress = 1, kLowAddress = 2, kAddressed = 3, kData = 4 };
  // The start of the page that holds the address pointer, within the memory.
  std::size_t pageStart() const;
  std::size_t pageBytes() const;

  std::uint64_t pointer_ = 0;
  std::uint64_t memoryWrites_ = 0;
  uni::ManagedBuffer memory_;
  std::array<std::uint8_t, kPageSize> page_{};
};
