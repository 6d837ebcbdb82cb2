// The microcontroller access of a board, made from its "McuType".
#include <string>

#include "BoardProp.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "McuAccess.h"
#include "McuReset.h"

namespace mcu_access {
namespace {

template <class Reset, class Uart>
std::shared_ptr<IfMCUAccess> makeStm32Access(int board) {
  auto reset = std::make_shared<Reset>(board);
  auto uart = std::make_shared<Uart>(board);
  auto access = std::make_shared<MCUAccessStm32>(board, reset, uart, uart);
  reset->setCommunication(uart, access, uart);
  return access;
}

}  // namespace

std::shared_ptr<IfMCUAccess> createMCUAccess(int board) {
  getBoardMgr();  // throws without a board manager
  if (board < 0 || board >= kBoardPropCount) return nullptr;
  std::string type;
  if (!readBaseBoardKey(board, "McuType", type)) return nullptr;
  if (equalsIgnoreCase(type, "MCU_STM32_PTP_TIMING_V3"))
    return makeStm32Access<MCUResetStm32TimingV3, MCUUartAccessTimingV3>(board);
  if (equalsIgnoreCase(type, "MCU_STM32_PTP_CC2")) return makeStm32Access<MCUResetStm32CC2, MCUUartAccessCC2>(board);
  return nullptr;  // "MCU_NONE" or a kind without a microcontroller access
}

void registerMcuBackends() {
  auto& factory = backendFactories().mcuAccess;
  for (const char* name : {"MCU_STM32_PTP_TIMING_V3", "MCU_STM32_PTP_CC2", "MCU_NONE"})
    factory.registerType(name, &createMCUAccess);
}

}  // namespace mcu_access
