// The identification LED of the 4312 dLV boards.
#include "IdLed4312Family.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ErrorMerge.h"
#include "Expander4312dLV.h"

namespace idled_board {

std::uint32_t IDLEDUpdate_4312_Family::getRegisterValue(std::uint32_t colour) {
  std::uint32_t bits = 0;
  return expander_4312::ledBits(colour, bits) ? bits : 0;
}

int IDLEDUpdate_4312_Family::UpdateIDLed(int board, std::int32_t code) {
  KORVA_LOG(LogDeveloperDebug, "Board {}: LED colour {}", board, code);
  std::uint32_t bits = 0;
  // The cast turns a negative code into a large number, which is refused like any other unknown
  // colour.
  if (!expander_4312::ledBits(static_cast<std::uint32_t>(code), bits)) {
    KORVA_LOG(LogOnError, "Board {}: LED colour {}: {}", board, code,
              getErrorConstantText(ERR_IDLEDBOARD_COLOR_SUPPORTED));
    bits = 0;
  }
  // The bits are remembered before the write and whatever its result. Later expander writes for
  // the analog inputs or the CAN termination send them again and so keep the colour.
  expander_4312::rememberLedBits(board, bits);
  const int result = expander_4312::writeImage(board, bits);
  if (result != 0) KORVA_LOG(result < 0 ? LogOnWarning : LogOnError, "Board {}: LED write: {}", board, result);
  return mergeErrorCode(0, result);
}

}  // namespace idled_board
