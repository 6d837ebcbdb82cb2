// The FPGA's linear scaling of the AI channels: the gain and offset
// register values of a channel's calibration, their writes (BAR 1, offset
// 0x100 + 8n, gain 0x104 + 8n per scaling channel n), the per-channel
// driver the update paths call, and the gain and offset potentiometers of
// the low-voltage boards.
#pragma once
#include <cstdint>

namespace fpga_linear_scaling {

// Determines and writes the calibration of one AI channel, of all AI
// channels (100000) or of the board's channel group (100001).
int SetCalData(int nBoardNo, int nChannelNo);

// The gain register value of desiredGain for the board's format (plain
// below the firmware versions of its table, else with an exponent).
// 121212 when the exponent format runs out of exponents; 100010 for a null
// out-parameter or a NaN gain (nothing written).
int determineGainRegisterVal(int nBoardNo, float desiredGain, std::uint32_t* gain_register_value);

// The 24-bit ones' complement register value of an offset in converter
// steps; a NaN gives 0.
std::uint32_t determineOffsetRegisterVal(float offset);

// Gain first, then offset; 100010 when a write fails.
int writeFPGAGainOffsetRegister(int board_no, int chn_no, std::uint32_t gain_register_value,
                                std::uint32_t offset_register_value);

// The gain and offset potentiometers of the channel's current hardware
// range on the boards that carry them; 0 on other boards.
int SetBoardSpecCalData(int nBoardNo, int nChannelNo);

}  // namespace fpga_linear_scaling
