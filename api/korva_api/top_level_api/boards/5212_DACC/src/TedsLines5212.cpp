// The common expander of the 5212 dACC and dSTG TEDS lines.
#include "TedsLines5212.h"

#include "ErrorMerge.h"
#include "I2CBus.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"

namespace teds::lines5212 {

// Changes a TEDS line by read-modify-write of the common expander's output register, with the
// caller's function mapping the old byte to the new one.
int rewriteCommonExpander(korva_trace::TedsHardwareTrace& trace, int board, bool& read,
                          const std::function<int(std::uint8_t)>& change) {
  std::uint8_t byte = 0;
  const int result = korva_trace::logResult(
      trace, i2c_generic::PCA9554::GetPCA9554(board, kCommonExpander, kI2CBaseBoardBusMask, kOutputRegister, &byte));
  // Only a positive code is a failed read: change is then not called, and no byte made from the
  // initial 0 is written.
  read = result <= 0;
  if (!read) return result;
  return mergeErrorCode(result, korva_trace::logResult(trace, i2c_generic::PCA9554::SetPCA9554(
                                                                  board, kCommonExpander, kI2CBaseBoardBusMask,
                                                                  kOutputRegister, change(byte))));
}

}  // namespace teds::lines5212
