// Steps that many init functions share: the LM73 alert pin, the control
// register 0x140, and the board RAM partition of the board property
// document.
#pragma once

namespace bic {

// Selects the base-board bus and writes 0x50 to the configuration register
// (1) of the LM73 at write address 0x92; both steps run, results merged.
int initDisableLM73AlertPin(int boardno);

// Writes 0x100000 to BAR1 register 0x140 and waits 75 ms, serialised across
// all boards by the process-wide bring-up mutex. A refused write is logged
// as an error; there is no result.
void initControlRegister140(int board);

// Hands every entry of "//AcquisitionProperties/AcqProp/BoardRamPartition"
// whose name begins with "BoardRamFifo" (any case) and that carries
// "FPGAIndex" and "BufferAddress" with hexadecimal "Start" and "End" to the
// driver, in document order. Invalid entries are skipped; a refused entry
// merges 773 into the result and the rest are still sent. 0 without a
// partition. Throws "Singleton not instantiated" without a board manager.
int initBoardRamPartition(int board);

}  // namespace bic
