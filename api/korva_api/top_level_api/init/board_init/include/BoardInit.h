// The bring-up of a board that a host opens: the generic low-level
// initialisation and the board's init sequence (once per board object),
// then at every open the channel counts and back ends handed to the driver,
// the acquisition buffers and the board RAM partition. The open-board
// command calls initBoardHighLevel; nothing here marks the board open.
#pragma once

namespace BoardInit {

// 256 without boards, 100030 for an index outside the found boards, 100005
// when the board's slot is not available (nothing else runs). Otherwise
// every step runs and their results are merged (mergeErrorCode): the
// once-per-board step (low-level initialisation merged with the init
// sequence), the CAN channel count (boards with CAN channels), the UART
// back end (boards with UART channels), the buffers and the RAM partition.
// Throws "Singleton not instantiated" without a board manager, and
// std::bad_function_call when the init sequence names an unknown function.
int initBoardHighLevel(int nBoardNo);

// The base-board I2C bus selected and the PCA9554 at hardware address 4 on
// it made all outputs, not inverted, driven high; all three steps run and
// their results are merged. Controller, Quelta and 52xx LV ACC boards get
// no bus traffic (0).
int initGenericKorvaLowLevel(int nBoardNo);

}  // namespace BoardInit
