// The internal calibration source of the boards that carry one: an
// internal reference whose level and routing a PCA9554 expander on the
// base board's I2C bus (address index 1, 7-bit address 0x39, bus mask
// 0x4000000) sets. CMD_UPDATE_PARAM_INTCAL applies the value code (1..8)
// and the mode code (1..9) that CMD_INT_REF_VAL and CMD_REF_MODE stored
// for the board.
#pragma once
#include <cstdint>

// The handler of the board's family, chosen by the prefix of its internal
// name (ignoring case), run with the stored codes. 256 for a board outside
// 0..128; 100004 for a name without handler (also the empty name of a
// board number without board); otherwise the handler's result. A non-zero
// result is logged with its text.
int ParamUpdateIntCal(int board);

// The dACC family's handler: checks both codes, then sets all expander
// pins as outputs without inversion and writes the output byte (bits 2..0
// from the value code, bits 7..3 from the mode code) to output register 1.
// 256 for a board outside 0..128; 210112 for a value code outside 1..8 and
// 210212 for a mode code outside 1..9, both logged, with no bus traffic;
// else the bus selection's or the expander write's code (the write's wins).
int _ParamUpdateIntCal_Korva_dACC(int board);

// The expander byte of the two codes; false for a code outside its range.
bool intCalExpanderByte(std::int32_t valueCode, std::int32_t modeCode, std::uint8_t& byte);
