// The identification LED on the base-board expander at address index 2.
#include "ExpanderLed.h"

#include <iterator>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ErrorMerge.h"
#include "I2CBus.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace idled_board {
namespace {

constexpr int kLedExpander = 2;
constexpr int kOutputPort = 1;
// By colour code: the two LED lines in bits 7 and 6, the other outputs 0.
constexpr int kLedLines[] = {0xC0, 0x80, 0x40, 0x00};

}  // namespace

int ExpanderLed::UpdateIDLed(int board, std::int32_t code) {
  const auto colour = static_cast<std::uint32_t>(code);
  korva_trace::IdLedTrace trace(getDevLogger(), 4, __FILE__, __LINE__, traceName_, board, colour);
  if (colour >= std::size(kLedLines)) return korva_trace::logResult(trace, ERR_IDLEDBOARD_COLOR_SUPPORTED);
  const int selected =
      korva_trace::logResult(trace, I2C_SetChnClkSource(board, static_cast<int>(kI2CBaseBoardBusMask)));
  if (selected > 0) return selected;
  const int written = korva_trace::logResult(
      trace,
      i2c_generic::PCA9554::SetPCA9554(board, kLedExpander, kI2CBaseBoardBusMask, kOutputPort, kLedLines[colour]));
  return mergeErrorCode(selected, written);
}

}  // namespace idled_board
