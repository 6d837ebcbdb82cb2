// The numeric dispatch below the board objects reaches the board objects and
// the board records through these; the board access layer's numeric
// handlers.
#include <cstdint>
#include <optional>

#include "BackendOf.h"
#include "BoardAdapters.h"
#include "BoardLifecycle.h"
#include "DmaConfig.h"
#include "KorvaBoardMgr.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireBoardAccess() {
  namespace s = korva_seams;
  s::boardAccess.fill(
      [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
  s::boardRebuild.fill([rebuild = korva_dispatch::makeBoardObjectRebuild()] { return rebuild; });
  // The board layer's numeric handlers.
  s::RtGetUartStatus.fill(&getUartStatus);
  s::rescanChannelModules.fill(
      [](int board) { board_lifecycle::rescanChannelModules(*getBoardMgr().getBoard(board)); });
  // The virtual board's description reload.
  s::reloadProperties.fill([](int board) { return board_lifecycle::reloadProperties(*getBoardMgr().boardAt(board)); });
  // A microcontroller byte through the board's timing updater; a board
  // without one has nothing to read (0, the value untouched).
  s::readMcuByte.fill([](int board, uint32_t address, uint8_t* byte) -> std::optional<int> {
    const auto updater = backendOf(board, &KorvaBoardBackends::getUpdateTiming);
    if (!updater) return std::nullopt;
    return s::timingUpdaterMcuByte(*updater, board, address, byte);
  });
}

}  // namespace korva_driver::wiring
