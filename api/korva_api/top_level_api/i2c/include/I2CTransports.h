// The board I2C transports and their factory. The description's
// "Devices/I2CAccess" under the base board names the kind:
//   "KORVA_WISHBONE"  the FPGA I2C master of a plug-in board (type 1);
//   "BRESK"           the simulator's bus (device-access mode 0) or a
//                     networked module's adapters (mode 2) (type 2);
//   "NONE"            a transport that refuses every transfer (type 3).
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <memory>

#include "I2CAccess.h"

namespace i2c {

// The FPGA I2C master through the byte primitives: up to 11 attempts per
// operation, the bus selection (a mask, 0 keeps the bus selected before)
// part of every attempt. Reads answer the code of the last failing step;
// writes 776 after the last attempt.
class I2CAccessKorvaLegacy final : public IfI2CAccess {
 public:
  explicit I2CAccessKorvaLegacy(int board) : board_(board) {}
  using IfI2CAccess::writeByte;
  using IfI2CAccess::writeCommandByte;
  int readCommandWord(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command, std::uint16_t& value) override;
  int readByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t& value) override;
  int writeByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command, int& attempts) override;
  int writeCommandByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command, std::uint8_t byte_value,
                       int& attempts) override;
  int getType() const override { return kI2CAccessKorvaLegacy; }

 private:
  int board_;
};

// How a Bresk transport reaches a module's adapter devices (replaceable
// for tests).
struct BreskAdapterFiles {
  std::function<std::int32_t(std::uint32_t bus)> open;  // a handle, or negative
  std::function<void(std::int32_t handle)> close;
};
// The module primitives of the board access layer.
BreskAdapterFiles moduleAdapterFiles();

// One attempt per operation. `clk` is the bus number. Mode 0: the
// simulator's bus of the board (12121212 when it refuses the bus, 776 for
// a refused byte). Mode 2: the module adapter of the bus, opened once and
// kept (12121212 while it cannot be opened; a failed open is tried again
// next time). Any other mode: 100010.
class I2CAccessBresk final : public IfI2CAccess {
 public:
  explicit I2CAccessBresk(int board, BreskAdapterFiles files = moduleAdapterFiles());
  ~I2CAccessBresk() override;
  I2CAccessBresk(const I2CAccessBresk&) = delete;
  I2CAccessBresk& operator=(const I2CAccessBresk&) = delete;
  using IfI2CAccess::writeByte;
  using IfI2CAccess::writeCommandByte;
  int readCommandWord(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command, std::uint16_t& value) override;
  int readByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t& value) override;
  int writeByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command, int& attempts) override;
  int writeCommandByte(std::uint8_t dev_addr, std::uint32_t clk, std::uint8_t command, std::uint8_t byte_value,
                       int& attempts) override;
  int getType() const override { return kI2CAccessBresk; }

 private:
  template <class Scope>
  int selectBus(Scope& trace, std::uint32_t clk);

  int board_;
  std::int32_t handle_ = -1;                       // the adapter of the last selection
  std::map<std::uint32_t, std::int32_t> handles_;  // opened adapters by bus number
  BreskAdapterFiles files_;
};

// Refuses every transfer with 100018 (the board has no I2C bus), the
// outputs untouched.
class I2CAccessNone final : public IfI2CAccess {
 public:
  explicit I2CAccessNone(int board) : board_(board) {}
  using IfI2CAccess::writeByte;
  using IfI2CAccess::writeCommandByte;
  int readCommandWord(std::uint8_t, std::uint32_t, std::uint8_t, std::uint16_t&) override;
  int readByte(std::uint8_t, std::uint32_t, std::uint8_t&) override;
  int writeByte(std::uint8_t, std::uint32_t, std::uint8_t, int& attempts) override;
  int writeCommandByte(std::uint8_t, std::uint32_t, std::uint8_t, std::uint8_t, int& attempts) override;
  int getType() const override { return kI2CAccessNone; }
  int board() const { return board_; }

 private:
  int board_;
};

// The transport the board's description names (text compared without
// regard to case, trailing blanks ignored); empty without a description,
// without the node or for any other text.
std::shared_ptr<IfI2CAccess> createI2CAccess(int board);

// Makes createI2CAccess the factory of the back-end slot "Devices/I2CAccess".
void registerI2CAccessBackend();

}  // namespace i2c
