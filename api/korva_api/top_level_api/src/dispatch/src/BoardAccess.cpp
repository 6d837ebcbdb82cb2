#include "BoardAccess.h"

#include <atomic>
#include <stdexcept>

#include "ApiErrorCodes.h"
#include "korva_core/DriverState.h"

namespace korva_dispatch {
namespace {

std::atomic<std::shared_ptr<IfBoardAccess>>& installed() {
  static std::atomic<std::shared_ptr<IfBoardAccess>> access;
  return access;
}

}  // namespace

void installBoardAccess(std::shared_ptr<IfBoardAccess> access) { installed().store(std::move(access)); }

std::shared_ptr<IfBoardAccess> boardAccess() {
  std::shared_ptr<IfBoardAccess> access = installed().load();
  if (!access) throw std::runtime_error("Singleton not instantiated");
  return access;
}

int checkBoardIndex(int board) {
  const int32_t count = g_boardCount;
  if (count <= 0) return ERR_BOARD_NOT_FOUND;
  if (board < 0 || board > count - 1) return ERR_INVALID_BOARD_NO;
  return ERR_NONE;
}

int checkBoardOpen(int board) {
  if (int result = checkBoardIndex(board)) return result;
  return boardAccess()->isOpen(board) ? ERR_NONE : ERR_BOARD_NOT_OPEN;
}

}  // namespace korva_dispatch
