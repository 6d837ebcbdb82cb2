// Transfers composed of the I2C byte primitives on the bus selected before.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>

namespace korva_i2c {

// Base addresses (7-bit) of the expanders addressed by their address pins.
inline constexpr int kPca9535Base = 0x20;
inline constexpr int kPca9554Base = 0x38;

// START + the first byte (an address byte), then the others; the last one
// with STOP unless `stop` is false. 0 or the code of the first failing byte.
int sendI2CMessage(int board, std::span<const std::uint8_t> bytes, bool stop = true);
inline int sendI2CMessage(int board, std::initializer_list<std::uint8_t> bytes, bool stop = true) {
  return sendI2CMessage(board, std::span<const std::uint8_t>(bytes.begin(), bytes.size()), stop);
}
// Up to `attempts` attempts of: the bus selection when busMask is not 0,
// then the message. 0 or the code of the last failing step; `failed`
// counts the failed attempts.
int selectAndSendWithRetries(int board, std::uint32_t busMask, int attempts, std::span<const std::uint8_t> bytes,
                             int& failed);
inline int selectAndSendWithRetries(int board, std::uint32_t busMask, int attempts,
                                    std::initializer_list<std::uint8_t> bytes, int& failed) {
  return selectAndSendWithRetries(board, busMask, attempts, std::span<const std::uint8_t>(bytes.begin(), bytes.size()),
                                  failed);
}
// `count` bytes into bytes[0..count-1], the last with STOP. 0 or the code of
// the first failing read.
int receiveI2CBytes(int board, int* bytes, int count);

}  // namespace korva_i2c
