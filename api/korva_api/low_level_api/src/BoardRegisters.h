// Register access by board index, and opening and closing a board for raw
// access. An index outside the records (0..128) reaches no record: reads
// give 0 and every other call false.
#pragma once
#include <cstdint>

// The register value; 0 when the read fails (indistinguishable from a
// register that holds 0).
std::uint32_t RtReadRegister(int board, int bar, int offset);
// The same read that tells a failure apart: false, with `value` unchanged,
// when the board has no record or the device refuses the read.
bool RtReadRegisterChecked(int board, int bar, int offset, std::uint32_t& value);
bool RtWriteRegister(int board, int bar, int offset, std::uint32_t value);
// Writes one byte, zero-extended into the register.
bool RtWriteRegisterChecked(int board, int bar, int offset, std::uint8_t value);

// Reads the 32-bit register at offset of a register space of the board, then
// for every character of pattern: '0' clears the mask bits, '1' sets them, any
// other character keeps the value; writes the value back and waits delayMs
// (when not 0) before the next character. Results: 0; 256 ERR_BOARD_NOT_FOUND
// for a board outside 0..128; 100007 ERR_PARAM_INVALID for a null pattern;
// 100010 ERR_INTERNAL_ERROR as soon as a read or write fails.
int setRegisterBits(int board, std::uint32_t registerSpace, std::uint32_t offset, std::uint32_t mask,
                    const char* pattern, std::uint32_t delayMs);

// True when the board is open afterwards: a board that was open is closed
// (rings closed and reset) and opened afresh, with its acquisition flag
// cleared. A board in the critical hardware-test state is never opened.
// Neither call stops a running acquisition: that is the board commands'
// (stopAcquisitionBeforeClose), which every caller that may meet a running
// board calls first.
bool RtOpen(int board);
// True when the board is closed afterwards.
bool RtClose(int board);
