// The init functions several board descriptions share. The board's init
// sequence runs them by name; each takes the board index and answers a
// result code, and none stops at a failed step.
#pragma once

// Boards whose base-board expander sits on the second base-board bus: the
// LM73 alert pin, then the PCA9554 at hardware address 0 on bus 0x8000000
// made all outputs, driven high. Results merged (mergeErrorCode).
int initKorvaBase(int boardno);

// CAN boards: the LM73 alert pin, then the PCA9554 at hardware address 3
// on the base-board bus made all outputs. The result is that of the last
// failed step; a warning never replaces an earlier error.
int initKorvaCAN(int nBoardNo);

// Counter boards: the LM73 alert pin; both outputs of every counter
// channel's AD5627R powered up, then every internal reference switched on
// (two passes over the channels, the channel's bus selected before each
// chip call); then the PCA9554 at hardware address 6 on the base-board bus
// made all outputs. Result as for initKorvaCAN.
int initKorvaCNT(int nBoardNo);

namespace board_init {
// Enters the three functions into the init-function table.
void registerCommonInitFunctions();
}  // namespace board_init
