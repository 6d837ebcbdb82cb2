// A board's I2C transport: whole I2C transfers to one chip, each with the
// transport's own bus selection and retries. The chip drivers that do not
// order the bus primitives themselves (LM73, TPL0401A, the DS2482 bridge)
// go through it. A board gets its transport from its back ends (the
// factory slot "Devices/I2CAccess"); a board without one has none.
//
// Every operation answers a library result code: 0 on success, else the
// code of the failing step after the transport's last attempt. Addresses
// are 7-bit; a bus mask of 0 (where allowed) means the caller selected the
// bus already.
#pragma once
#include <cstdint>
#include <memory>

namespace i2c {

class IfI2CAccess {
 public:
  virtual ~IfI2CAccess() = default;

  // Selects the bus when busMask is not 0; START + write address, command
  // byte + STOP, START + read address, two bytes (the last with STOP). The
  // first byte received goes to bits 15..8 of `word`.
  virtual int readCommandWord(std::uint8_t address7, std::uint32_t busMask, std::uint8_t command,
                              std::uint16_t& word) = 0;
  // Selects the bus when busMask is not 0; START + read address, one byte
  // with STOP.
  virtual int readByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t& byte) = 0;
  // Selects the bus on every attempt; START + write address, the byte with
  // STOP.
  virtual int writeByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t byte) = 0;
  // Selects the bus on every attempt; START + write address, command byte,
  // value byte with STOP.
  virtual int writeCommandByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t command,
                               std::uint8_t value) = 0;
};

}  // namespace i2c

// The I2C transport of the board's back ends; empty when the board (or an
// index outside the boards) has none. Throws std::runtime_error "Singleton
// not instantiated" without a board manager.
std::shared_ptr<i2c::IfI2CAccess> getBoardI2CAccess(int nBoardNo);
