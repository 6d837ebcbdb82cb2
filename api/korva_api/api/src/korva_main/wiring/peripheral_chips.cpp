// Simulated peripheral chips: the boot-loader model behind a simulated
// board's microcontroller access registers, by memory-map variant, and the
// connector block behind its register UART, by block.
#include <memory>

#include "ApiErrorCodes.h"
#include "WiringUnits.h"
#include "connector_block/XK27Device.h"
#include "korva_core/Seams.h"
#include "sim_chips/McuStm32.h"

namespace korva_driver::wiring {

void wirePeripheralChips() {
  namespace s = korva_seams;
  // 0 "MCU_STM32_PTP_TIMING_V3", 1 "MCU_STM32_PTP_CC2".
  s::makeSimMcu.fill([](std::int32_t variant, std::shared_ptr<sim::IfSimMcu>& model) {
    if (variant != 0 && variant != 1) return static_cast<int>(ERR_PARAM_INVALID);
    model = std::make_shared<mcu_sim::MCUSTM32>(variant);
    return 0;
  });
  // 0 "XK27R", 1 "TOLVA-27R".
  s::makeSimConnectorBlock.fill([](int variant, std::shared_ptr<sim::IfUartDevice>& model) {
    if (variant != 0 && variant != 1) return static_cast<int>(ERR_PARAM_INVALID);
    model = std::make_shared<korva_api_sim::uart::XK27Device>(variant);
    return 0;
  });
}

}  // namespace korva_driver::wiring
