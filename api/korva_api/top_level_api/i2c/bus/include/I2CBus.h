// The selection of the on-board I2C bus that the board's one FPGA I2C
// master serves, and the masks that name the buses. A bus mask is one bit of
// bits 16..27, written to the bus-select register (BAR1 0x50):
//   0x10000 << n  bus of channel n (0..7)
//   0x1000000     clock synthesiser
//   0x4000000     base board
//   0x8000000     second base-board bus
// The selected bus stays selected until the next selection on that board.
#pragma once
#include <cstdint>

inline constexpr std::uint32_t kI2CBusSelectBar = 1;
inline constexpr std::uint32_t kI2CBusSelectRegister = 0x50;
inline constexpr std::uint32_t kI2CBusMaskBits = 0x0FFF0000u;
inline constexpr std::uint32_t kI2CBusSwitchBusy = 0x80000000u;  // read: switching to the new bus
inline constexpr std::uint32_t kI2CBaseBoardBusMask = 0x4000000u;
// The base model whose I2C master reports the bus switch in bit 31.
inline constexpr std::uint32_t kI2CSwitchWaitBaseModel = 0x020D4312u;

// Result codes of the bus selection without an entry in the error table.
inline constexpr int kI2CBusMaskInvalid = 12121212;     // not exactly one bit of 16..27
inline constexpr int kI2CBusSwitchTimedOut = 23232323;  // busy bit still set after 100 ms

// Routes the board's I2C master to the bus of ClkSource. 0; 12121212 for a
// mask that is not one bit of bits 16..27 (nothing written); 776 when five
// writes of the bus-select register failed (5 ms apart); on boards of base
// model 0x020D4312 it then waits (1 ms polls, 100 ms) for the busy bit to
// clear: 23232323 when it stays set, 775 when the register could never be
// read (a failed read counts as busy); in simulation mode the wait ends
// with 0. Throws "Singleton not instantiated" without a board manager.
int I2C_SetChnClkSource(int nBoardNo, int ClkSource);

// 0x10000 << channel for channels 0..7, else 0.
std::uint32_t I2C_GetChnClkSourceMask(int channel);
// Boards that group their channels by four: 0x10000 for channels 0..3,
// 0x100000 for 4..7, else 0.
std::uint32_t I2C_GetChnGroupBusMask(int channel);
// 0x4000000.
std::uint32_t I2C_GetBaseBoardBusMask();
