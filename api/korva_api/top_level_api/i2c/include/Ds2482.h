// The DS2482 I2C-to-1-Wire bridge, through the board's I2C transport: a
// 1-Wire reset, bridge commands with and without a parameter byte, register
// reads and the waits for an idle 1-Wire line. devadr is the bridge's 8-bit
// write address, i2cclk the bus mask of its bus. Every operation answers
// 100010 without sending anything when the board has no I2C transport.
#pragma once
#include <cstdint>

namespace i2c_generic::DS2482 {

inline constexpr std::uint8_t kSetReadPointer = 0xE1;
inline constexpr std::uint8_t kOneWireReset = 0xB4;
inline constexpr std::uint8_t kStatusRegister = 0xF0;  // read-pointer code
inline constexpr std::uint8_t kStatusBusy = 0x01;      // 1WB
inline constexpr std::uint8_t kChannelSelect = 0xC3;   // DS2482-800, one code byte

// The DS2482-800 code of 1-Wire channel n (0..7, taken modulo 8): the
// channel in the low nibble, its complement in the high one.
constexpr std::uint8_t channelSelectCode(std::uint32_t n) {
  const std::uint32_t port = n % 8;
  return static_cast<std::uint8_t>(((~port & 0xFu) << 4) | port);
}

// A 1-Wire reset; does not wait for its end. The transport's result.
int OW_ResetLine(int boardno, int devadr, int i2cclk);
// A bridge command without parameter. The transport's result.
int OW_SetRegister(int boardno, int devadr, int i2cclk, std::uint8_t regadr);
// A bridge command with one parameter byte. The transport's result.
int OW_WriteRegister(int boardno, int devadr, int i2cclk, std::uint8_t regadr, std::uint8_t regvalue);
// Points the read pointer at regadr and reads the register; up to 201
// attempts, then 776 with regvalue untouched. 100010 for a null regvalue.
int OW_ReadRegister(int boardno, int devadr, int i2cclk, std::uint8_t regadr, std::uint8_t* regvalue);
// Points the read pointer at the status register and polls until 1WB is
// clear. The polls end after 201 passes, but never before a 1-Wire reset
// can have ended. 0; 775 when the line stays busy; 776 when the last
// transport call failed.
int OW_CheckLine(int boardno, int devadr, int i2cclk);
// The same with the read pointer as it stands (after a 1-Wire command it
// points at the status register).
int OW_CheckLine_Fast(int boardno, int devadr, int i2cclk);

}  // namespace i2c_generic::DS2482
