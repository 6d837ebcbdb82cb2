// Transfers composed of the I2C byte primitives on the bus selected before.
#pragma once
#include <cstdint>
#include <initializer_list>
#include <span>

namespace korva_i2c {

// START + the first byte (an address byte), then the others; the last one
// with STOP unless `stop` is false. 0 or the code of the first failing byte.
int sendI2CMessage(int board, std::span<const std::uint8_t> bytes, bool stop = true);
inline int sendI2CMessage(int board, std::initializer_list<std::uint8_t> bytes, bool stop = true) {
  return sendI2CMessage(board, std::span<const std::uint8_t>(bytes.begin(), bytes.size()), stop);
}
// `count` bytes into bytes[0..count-1], the last with STOP. 0 or the code of
// the first failing read.
int receiveI2CBytes(int board, int* bytes, int count);

}  // namespace korva_i2c
