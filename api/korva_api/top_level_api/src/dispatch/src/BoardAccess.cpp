#include "BoardAccess.h"

#include "ApiErrorCodes.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"

namespace korva_dispatch {

int checkBoardIndex(int board) {
  const int32_t count = g_boardCount;
  if (count <= 0) return ERR_BOARD_NOT_FOUND;
  if (board < 0 || board > count - 1) return ERR_INVALID_BOARD_NO;
  return ERR_NONE;
}

int checkBoardOpen(int board) {
  if (int result = checkBoardIndex(board)) return result;
  return korva_seams::boardAccess().isOpen(board) ? ERR_NONE : ERR_BOARD_NOT_OPEN;
}

}  // namespace korva_dispatch
