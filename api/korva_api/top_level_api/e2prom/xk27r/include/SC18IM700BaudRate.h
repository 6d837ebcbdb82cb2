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

}  // namespace xk27r
