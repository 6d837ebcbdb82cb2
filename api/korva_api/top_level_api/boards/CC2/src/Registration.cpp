// Everything the CC2 family provides, under the names its board
// descriptions use: the bring-up step, the digital I/O and signal routing
// and the counter inputs; by its
// archetypes (14 KBT_CTRL_V2, 15 KBT_CTRL_V2A) the CAN termination.
#include <memory>

#include "BoardInitCC2.h"
#include "InitFunctionRegistrar.h"
#include "ParamUpdateCntCC2.h"
#include "StrategyRegistrar.h"
#include "UpdateCanCC2.h"
#include "UpdateDI_CC2.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initChassisController", &initChassisController);
KORVA_REGISTER_STRATEGY(channelUpdateCnt, "CntUpdate_CC2", param_update_cnt::ChannelUpdateCntCC2);
[[maybe_unused]] const bool kDiRegistered = paramupdatedi::registerUpdateDI(
    "DiUpdate_CC2",
    []() -> std::shared_ptr<paramupdatedi::IfUpdateDI> { return std::make_shared<paramupdatedi::UpdateDI_CC2>(); });

std::shared_ptr<param_update_can::IfUpdateCan> makeTermination() {
  return std::make_shared<param_update_can::ChassisController2>();
}
constexpr int kArchetypeCtrlV2 = 14;
constexpr int kArchetypeCtrlV2A = 15;
[[maybe_unused]] const bool kTerminationRegistered =
    param_update_can::registerUpdateCan(kArchetypeCtrlV2, &makeTermination) &&
    param_update_can::registerUpdateCan(kArchetypeCtrlV2A, &makeTermination);

}  // namespace
