// The text form of one frame of a simulated board's CAN data file:
//
//   <id>[*][~] <time> [<byte> ...]
//
// id: "0x"/"0X" and 1 to 8 hexadecimal digits; "*" marks a 29-bit id and
// "~" a CAN FD frame (in that order, directly after the id); time: seconds,
// digits with at most one "." or "," and no sign or exponent; then 0 to 64
// data bytes of one or two hexadecimal digits. Fields are separated by
// white space (blanks, tabs); nothing may stand before the id or after the
// last field, not even white space.
#pragma once
#include <string>

#include "BoardSimulationInfo.h"

namespace sim {

// Maximum data bytes of one frame line.
inline constexpr int kCanTextMaxDataBytes = 64;

// True for a valid frame line: `frame` is then rewritten completely. False
// otherwise, with `frame` left exactly as it was and the reason written to
// the developer log ("Unable to CAN-Parse line ..." and the like).
bool parseCan(SIMULATION_CAN_FRAME& frame, const std::string& line);

}  // namespace sim
