// Writing a channel's determined scaling: the one tail of every calibration
// access's writeCalData.
#pragma once
#include <cstdint>

#include "CalAccess.h"
#include "signatures/SharedSignatures.h"

namespace cal {

// The register pair into the FPGA scaling registers that serve the channel
// (access.getScalingChannel), then the board's own potentiometers. `result`
// is what the caller merged so far; each step's result is traced and merged
// into it, and a step that fails ends the write.
int writeScalingRegisters(IfCalAccess& access, korva_trace::BoardChannelTrace& trace, int board, int channel,
                          std::uint32_t gainRegister, std::uint32_t offsetRegister, int result);

}  // namespace cal
