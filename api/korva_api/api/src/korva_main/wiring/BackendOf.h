// One back end of a board for the wiring units, through the getter of the
// board's back ends.
#pragma once
#include <memory>
#include <utility>

#include "BoardBackendAccess.h"
#include "BoardProp.h"
#include "KorvaBoardMgr.h"

namespace korva_driver::wiring {

// None for a board outside the table or without back ends.
template <typename Getter>
auto backendOf(int board, Getter getter) -> decltype((std::declval<KorvaBoardBackends&>().*getter)()) {
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
  return backends ? ((*backends).*getter)() : nullptr;
}

}  // namespace korva_driver::wiring
