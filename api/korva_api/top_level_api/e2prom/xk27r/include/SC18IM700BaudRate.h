// The baud rate of the XK27R connector block's SC18IM700 bridge, which the
// block's EEPROM access and its TEDS link share.
#pragma once
#include <cstdint>

namespace xk27r {

// The board UART (UART 0) set to the rate and to free-running mode: 0, the
// first failing step's code, or 100010 for a board without a UART back end.
int setBoardUartRate(int board, std::uint32_t baud);

// Sets the board UART to the rate the bridge runs at (free-running), then
// writes the bridge's baud-rate generator for the new rate (BRG0 and BRG1,
// 7,372,800 / new rate - 16: 48 for 115,200). 0, the first failing step's
// code, or 100010 when the board UART does not open or the command is not
// sent.
int setBridgeBaudRate(int board, std::uint32_t currentBaud, std::uint32_t newBaud);

// Whether the bridge answers at the rate: the board UART set to it, then a
// Device Reset of the block's first DS2482 and its status read until a
// byte with the device-reset flag arrives. 0 then (also when the board
// UART does not open: the caller's own open decides), 100010 when the
// probe is not sent, 200001 when no such byte arrives, or the rate
// setting's code.
int testBridgeBaudRate(int board, std::uint32_t baud);
// The bridge at 115,200 baud: probed there, else switched from 9,600 baud
// and probed again. 0, or the code of the step that failed.
int bringBridgeTo115200(int board);

}  // namespace xk27r
