// A board's I2C transport: whole I2C transfers to one chip, each with the
// transport's own bus selection and retries. The chip drivers that do not
// order the bus primitives themselves (LM73, TPL0401A, TCA6408, PCA9546,
// the DS2482 bridge) go through it. A board gets its transport from its
// back ends (the factory slot "Devices/I2CAccess"); a board without one has
// none.
//
// Every operation answers a library result code: 0 on success, else the
// transport's code for the failed transfer. Addresses are 7-bit; the bus
// selector's meaning belongs to the transport (the FPGA bus mask, where 0
// keeps the bus selected before, or a module's adapter number).
#pragma once
#include <cstdint>
#include <memory>

namespace i2c {

// The transport kinds, as getType answers them.
inline constexpr int kI2CAccessKorvaLegacy = 1;
inline constexpr int kI2CAccessBresk = 2;
inline constexpr int kI2CAccessNone = 3;

class IfI2CAccess {
 public:
  virtual ~IfI2CAccess() = default;

  // START + write address, command byte + STOP, START + read address, two
  // bytes (the last with STOP). The first byte received goes to bits 15..8
  // of `word`.
  virtual int readCommandWord(std::uint8_t address7, std::uint32_t busMask, std::uint8_t command,
                              std::uint16_t& word) = 0;
  // START + read address, one byte with STOP.
  virtual int readByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t& byte) = 0;
  // START + write address, the byte with STOP. `attempts` receives the
  // number of bus attempts made.
  virtual int writeByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t byte, int& attempts) = 0;
  // START + write address, command byte, value byte with STOP.
  virtual int writeCommandByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t command, std::uint8_t value,
                               int& attempts) = 0;
  // The same without the attempt count.
  virtual int writeCommandByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t command, std::uint8_t value) {
    int attempts = 0;
    return writeCommandByte(address7, busMask, command, value, attempts);
  }
  // kI2CAccessKorvaLegacy, kI2CAccessBresk or kI2CAccessNone.
  virtual int getType() const = 0;

  int writeByte(std::uint8_t address7, std::uint32_t busMask, std::uint8_t byte) {
    int attempts = 0;
    return writeByte(address7, busMask, byte, attempts);
  }
};

}  // namespace i2c

// The I2C transport of the board's back ends; empty when the board (or an
// index outside the boards) has none. Throws std::runtime_error "Singleton
// not instantiated" without a board manager.
std::shared_ptr<i2c::IfI2CAccess> getBoardI2CAccess(int nBoardNo);
