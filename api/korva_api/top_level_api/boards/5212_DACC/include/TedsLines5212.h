// What the TEDS accesses of the 5212 dACC and dSTG boards share: the
// PCA9554 with the address pins 2 on the base-board bus, whose output
// register routes the sensors' 1-Wire lines of every channel, and the time
// the lines take to settle after a switch.
#pragma once
#include <cstdint>
#include <functional>

#include "signatures/UpdaterSignatures.h"

namespace teds::lines5212 {

inline constexpr int kCommonExpander = 2;  // address pins
inline constexpr int kOutputRegister = 1;
inline constexpr std::uint32_t kSettleMs = 5;

// Reads the common expander's output register and writes change(byte)
// back; a read that failed (a positive result) writes nothing, since the
// byte would be undefined and the register routes every channel. The
// merged results of both, each logged in the trace; `read` tells whether
// the byte was read.
int rewriteCommonExpander(korva_trace::TedsHardwareTrace& trace, int board, bool& read,
                          const std::function<int(std::uint8_t)>& change);

}  // namespace teds::lines5212
