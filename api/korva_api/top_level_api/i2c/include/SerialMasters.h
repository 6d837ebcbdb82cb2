// The FPGA's two serial masters in BAR1: the shift-register master (0x200
// data word, 0x204 control) that clocks a word into the shift registers of
// one or all channels, and the SPI master (0x90 data word, 0x94 control)
// that loads one channel of a DAC8568. What the words mean is the business
// of the board families that call these functions.
#pragma once
#include <cstdint>

// The shift-register channel number that selects every channel.
inline constexpr int kShiftRegAllChannels = 100000;

// Sets the word length (BitCount bits, 1..16) of every channel's shift
// register; nChannelNo is not used. 0; 775 when the control register could
// not be read, 776 when it could not be written (nothing changed then).
int ShiftReg_Init(int nBoardNo, int nChannelNo, int BitCount);
// Sends BrdData (bit 5 also set with setBit5) to channel nChannelNo (0..15)
// or to all (kShiftRegAllChannels), after waiting for the master to be
// idle; does not wait for the end of the transfer. 256 for a board outside
// 0..128; 100007 for a channel outside 0..15 (nothing written); 0 without
// any write for a channel the board does not have; the wait's code; 776
// when a register access failed (both writes are still attempted).
int ShiftReg_Write(int nBoardNo, int nChannelNo, int BrdData, bool setBit5);
// Waits (1 ms pauses, 50 ms) until the shift-register master is idle; a
// control register that cannot be read counts as busy. 0 or 776.
int waitShiftRegBusy_Clear(int nBoardNo);

// Load DacVal (0..0xFFFF) into channel nChannelNo (0..15) of a DAC8568:
// the command word to 0x90, then the start value to 0x94, once the master's
// busy bit is clear. 0; 100007 for a value or channel out of range; 1
// (ERR_HARDWARE_ALREADY_IN_USE) when the master is still busy after 8 ms
// (an unreadable control register counts as busy), nothing written; 776
// when a write failed (the second is still attempted).
int SPI_SetDAC8568(int nBoardNo, int nChannelNo, int DacVal);        // busy bit 1, start 1
int SPI_SetDAC8568_STG_I(int nBoardNo, int nChannelNo, int DacVal);  // busy bit 4, start 2
int SPI_SetDAC8568_STG_V(int nBoardNo, int nChannelNo, int DacVal);  // busy bit 4, start 1
