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
#include "KorvaConfig.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"
#include "plat/device_host.h"

namespace korva_driver::wiring {

void wireBoardAccess() {
  namespace s = korva_seams;
  s::boardAccess.fill(
      [access = korva_dispatch::makeRecordBoardAccess()]() -> korva_dispatch::IfBoardAccess& { return *access; });
  s::boardRebuild.fill([rebuild = korva_dispatch::makeBoardObjectRebuild()] { return rebuild; });
  // The device host's simulated functions run at the speed the library's
  // simulated boards do: its I2C buses as "i2c_sim/limit_speed" says, the
  // drivers' settling waits as "sleeps/skip" says (both read when the host
  // starts and when a file of it is opened).
  plat::setDeviceHostTiming([] {
    const KorvaConfig& config = KorvaConfig::getInstance();
    return (config.isTrue("i2c_sim/limit_speed") ? 0u : kPlatHostI2cUnpaced) |
           (config.isTrue("sleeps/skip") ? kPlatHostStallsSkipped : 0u);
  });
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
