// The control registers of the AK4452 DAC, written over an FPGA I2C bus:
// one register, or the whole image in one transaction. Nothing is read
// back. Each makes up to 11 attempts (bus selection included) and answers
// 0, or 776 after the last failed one.
#pragma once
#include <array>
#include <cstdint>

namespace i2c_ak4452 {

// A register's value and whether the caller changed it (only the caller
// reads the flag).
struct AK4452RegEntry {
  std::uint8_t value = 0;
  bool changed = false;
};
// Registers 0..12 in order.
using AK4452RegMap = std::array<AK4452RegEntry, 13>;

int set_AK4452Reg(int nBoardNo, int dev_addr, int i2cclk, int regAddress, const AK4452RegEntry& entry);
int set_AK4452RegMap(int nBoardNo, int dev_addr, int i2cclk, const AK4452RegMap& regMap);

}  // namespace i2c_ak4452
