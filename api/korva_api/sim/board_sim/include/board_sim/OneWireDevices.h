// The 1-Wire memories and switch that sensors, adapters and sub-modules
// carry: their registration number and memory content.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "sim_chips/OneWire.h"

namespace korva_api_sim {

// Maxim 1-Wire CRC-8 (reflected polynomial 0x8C, start 0).
std::uint8_t crc8Maxim(const std::uint8_t* data, std::size_t length);

// Family code, the low 48 bits of the serial least significant byte first,
// CRC-8 of those seven bytes; a zeroed memory of a fixed size.
class OneWireMemoryDevice : public IfOWDevice {
 public:
  OneWireMemoryDevice(std::string partNumber, std::uint8_t familyCode, std::uint64_t serial, std::size_t memoryBytes);
  std::string partNumber() const override { return partNumber_; }
  std::array<std::uint8_t, 8> registrationNumber() const override { return rom_; }
  // Copies min(bytes, size - offset) bytes; nothing for an offset past the end.
  void writeMemory(const std::uint8_t* bytes, std::size_t count, std::size_t offset);
  std::vector<std::uint8_t> memory() const;

 protected:
  mutable std::mutex mutex_;

 private:
  std::string partNumber_;
  std::array<std::uint8_t, 8> rom_{};
  std::vector<std::uint8_t> memory_;
};

namespace ds2430a {
class Device : public OneWireMemoryDevice {
 public:
  explicit Device(std::uint64_t serial) : OneWireMemoryDevice("DS2430A", 0x14, serial, 32) {}
  void writeApplicationRegister(const std::uint8_t* bytes, std::size_t count, std::size_t offset);
  void lockApplicationRegister();
  std::array<std::uint8_t, 8> applicationRegister() const;
  // Bit 0..1 cleared once locked.
  std::uint8_t statusByte() const;

 private:
  std::array<std::uint8_t, 8> applicationRegister_{};
  std::uint8_t status_ = 0xFF;
};
}  // namespace ds2430a

namespace ds2431 {
class Device : public OneWireMemoryDevice {
 public:
  explicit Device(std::uint64_t serial) : OneWireMemoryDevice("DS2431", 0x2D, serial, 128) {}
};
}  // namespace ds2431

namespace ds2433 {
class Device : public OneWireMemoryDevice {
 public:
  explicit Device(std::uint64_t serial) : OneWireMemoryDevice("DS2433", 0x23, serial, 512) {}
};
}  // namespace ds2433

namespace ds2406 {
class Device : public OneWireMemoryDevice {
 public:
  explicit Device(std::uint64_t serial) : OneWireMemoryDevice("DS2406", 0x12, serial, 0) {}
};
}  // namespace ds2406

}  // namespace korva_api_sim
