// Driving a simulated 1-Wire slave as a bridge does, and the two 1-Wire
// checksums computed bit by bit as the data sheets define them, for the
// slave models' tests.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "ApiReturnCode.h"
#include "sim_chips/OneWire.h"

namespace korva_api_sim::chip_test {

// x^8 + x^5 + x^4 + 1, least significant bit first, start 0.
inline std::uint8_t dallasCrc8(const std::vector<std::uint8_t>& bytes) {
  std::uint8_t crc = 0;
  for (std::uint8_t byte : bytes) {
    for (int bit = 0; bit < 8; ++bit, byte >>= 1) {
      const bool feedback = ((crc ^ byte) & 1) != 0;
      crc >>= 1;
      if (feedback) crc ^= 0x8C;
    }
  }
  return crc;
}

// x^16 + x^15 + x^2 + 1, least significant bit first, start 0.
inline std::uint16_t dallasCrc16(const std::vector<std::uint8_t>& bytes) {
  std::uint16_t crc = 0;
  for (std::uint8_t byte : bytes) {
    for (int bit = 0; bit < 8; ++bit, byte >>= 1) {
      const bool feedback = ((crc ^ byte) & 1) != 0;
      crc >>= 1;
      if (feedback) crc ^= 0xA001;
    }
  }
  return crc;
}

struct Line {
  IfOWDevice& slave;
  // A reset pulse, Skip ROM, then the bytes.
  void skipRom(std::initializer_list<std::uint8_t> bytes = {}) {
    EXPECT_TRUE(slave.resetPulse());
    EXPECT_EQ(slave.writeByte(0xCC), ApiSuccess);
    write(bytes);
  }
  void write(std::initializer_list<std::uint8_t> bytes) { write(std::vector<std::uint8_t>(bytes)); }
  void write(const std::vector<std::uint8_t>& bytes) {
    for (std::uint8_t b : bytes) EXPECT_EQ(slave.writeByte(b), ApiSuccess) << int{b};
  }
  // Each read starts from the idle line's 0xFF.
  std::vector<std::uint8_t> read(std::size_t count) {
    std::vector<std::uint8_t> bytes(count, 0xFF);
    for (auto& b : bytes) EXPECT_EQ(slave.readByte(&b), ApiSuccess);
    return bytes;
  }
  std::uint8_t read() { return read(1)[0]; }
};

}  // namespace korva_api_sim::chip_test
