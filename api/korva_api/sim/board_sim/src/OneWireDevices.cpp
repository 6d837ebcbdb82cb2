/*
 * Keeps the identity and contents of simulated 1-Wire memory chips. The constructor packs family
 * code and serial into a ROM number closed by a CRC, and writes into memory or application
 * register are clipped to the storage. The accessors lock the object's mutex and return copies, so
 * a caller never holds a reference into data that another thread may change.
 */
#include "board_sim/OneWireDevices.h"

#include <algorithm>

namespace korva_api_sim {

// Bitwise CRC, lowest bit first, with 0x8C as the reflected polynomial. The single byte 0x01 gives
// 0x5E.
std::uint8_t crc8Maxim(const std::uint8_t* data, std::size_t length) {
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    std::uint8_t byte = data[i];
    for (int bit = 0; bit < 8; ++bit) {
      const bool mix = ((crc ^ byte) & 1) != 0;
      crc >>= 1;
      if (mix) crc ^= 0x8C;
      byte >>= 1;
    }
  }
  return crc;
}

OneWireMemoryDevice::OneWireMemoryDevice(std::string partNumber, std::uint8_t familyCode, std::uint64_t serial,
                                         std::size_t memoryBytes)
    : partNumber_(std::move(partNumber)), memory_(memoryBytes, 0) {
  rom_[0] = familyCode;
  // Lowest serial byte first; bits 48 and up are dropped. This must run before the CRC over these
  // bytes.
  for (int i = 0; i < 6; ++i) rom_[1 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
  rom_[7] = crc8Maxim(rom_.data(), 7);
}

void OneWireMemoryDevice::writeMemory(const std::uint8_t* bytes, std::size_t count, std::size_t offset) {
  std::lock_guard lock(mutex_);
  // Also keeps the subtraction below from wrapping around.
  if (offset >= memory_.size()) return;
  std::copy_n(bytes, std::min(count, memory_.size() - offset), memory_.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::vector<std::uint8_t> OneWireMemoryDevice::memory() const {
  std::lock_guard lock(mutex_);
  return memory_;
}

void ds2430a::Device::writeApplicationRegister(const std::uint8_t* bytes, std::size_t count, std::size_t offset) {
  std::lock_guard lock(mutex_);
  if (offset >= applicationRegister_.size()) return;
  std::copy_n(bytes, std::min(count, applicationRegister_.size() - offset),
              applicationRegister_.begin() + static_cast<std::ptrdiff_t>(offset));
}

void ds2430a::Device::lockApplicationRegister() {
  std::lock_guard lock(mutex_);
  // Clears the two lowest status bits and leaves the others.
  status_ &= 0xFC;
}

std::array<std::uint8_t, 8> ds2430a::Device::applicationRegister() const {
  std::lock_guard lock(mutex_);
  return applicationRegister_;
}

std::uint8_t ds2430a::Device::statusByte() const {
  std::lock_guard lock(mutex_);
  return status_;
}

}  // namespace korva_api_sim
