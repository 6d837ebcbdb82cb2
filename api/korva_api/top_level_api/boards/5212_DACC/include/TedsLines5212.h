// What the TEDS accesses of the 5212 dACC and dSTG boards share: the
// PCA9554 with the address pins 2 on the base-board bus, whose output
// register routes the sensors' 1-Wire lines of every channel, and the time
// the lines take to settle after a switch.
#pragma once
#include <cstdint>

#include "ErrorMerge.h"
#include "I2CBus.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"

namespace teds::lines5212 {

inline constexpr int kCommonExpander = 2;  // address pins
inline constexpr int kOutputRegister = 1;
inline constexpr std::uint32_t kSettleMs = 5;

// Reads the common expander's output register and writes change(byte)
// back; a read that failed (a positive result) writes nothing, since the
// byte would be undefined and the register routes every channel. The
// merged results of both; `read` tells whether the byte was read.
template <class Trace, class Change>
int rewriteCommonExpander(Trace& trace, int board, bool& read, Change change) {
  std::uint8_t byte = 0;
  int result = korva_trace::logResult(
      trace, i2c_generic::PCA9554::GetPCA9554(board, kCommonExpander, kI2CBaseBoardBusMask, kOutputRegister, &byte));
  read = result <= 0;
  if (!read) return result;
  return mergeErrorCode(result, korva_trace::logResult(trace, i2c_generic::PCA9554::SetPCA9554(
                                                                  board, kCommonExpander, kI2CBaseBoardBusMask,
                                                                  kOutputRegister, change(byte))));
}

}  // namespace teds::lines5212
