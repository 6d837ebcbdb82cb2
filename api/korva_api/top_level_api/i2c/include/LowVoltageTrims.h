// The channel hardware of the 41xx low-voltage boards (a TCA6424 at 0x44
// and two AD5245 on each AI channel's own bus) and the limit monitor of the
// 5212 acceleration board. The channel expander word is the library's image
// of a channel's TCA6424 outputs, kept in the board record; the C-trim
// helpers send changed copies of it and never store them.
#pragma once
#include <cstdint>

// The stored expander word of an AI channel (0..31) of a board (0..128).
std::uint32_t& channelExpanderWord(int board, int channel);

// The word with bit 4 (C-trim selected) set / cleared, to the channel's
// expander on the channel's bus. The write's result. 256 for a board
// outside 0..128, 100007 for a channel outside 0..7.
int KorvaLV_SelectCTrimm(int boardno, int channelno);
int KorvaLV_DeselectCTrimm(int boardno, int channelno);
// The word with bit 5 = high and bit 4 = selected (non-zero: set), on the
// bus selected before.
int KorvaLV_SetCTrimDat(int boardno, int channelno, int high, int selected);
// `steps` C-trim pulses: the channel's bus, data clear, select, 1 ms, the
// pulses (bit 5 up and down with bit 4 set), deselect. Every step runs; the
// first error in step order, else the deselect's result.
int KorvaLV_SetCTRIMM(int boardno, int channelno, int steps);
// The channel's bus (a failure logged), then the gain (address pins 1) or
// offset (pins 0) AD5245. The potentiometer write's result.
int KorvaLV_SetGainPoti(int boardno, int channelno, int regval);
int KorvaLV_SetOffsetPoti(int boardno, int channelno, int regval);

// Bits 17 (flagA) and 16 (flagB) of *word: 1 clears, 0 sets, any other
// value keeps. No hardware. 0; 100010 for a null word.
int ShiftReg_SetControlBits(int board, int channel, int flagA, int flagB, std::uint32_t* word);

// The low, high and hysteresis (2) registers of AI channel nChannelNo's
// (0..7) positive and negative monitor inputs, from the voltages through
// the board's monitor calibration, each limit held to 0..4095. Nothing is
// written when a calibration read failed (its code) or the calibration
// voltages are equal (100010); 100007 for another channel; the bus
// selection's code; 776 when 10 attempts of the six register writes
// failed.
int SetLimitMonitor(int nBoardNo, int nChannelNo, std::uint32_t i2cclk, float INp_high, float INp_low, float INn_high,
                    float INn_low);
