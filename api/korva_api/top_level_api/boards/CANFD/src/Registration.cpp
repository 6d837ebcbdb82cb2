// Everything the CANFD family provides, under the names its board
// descriptions use: the bring-up and the discrete channels of the CAN FD
// boards; by its archetype (20 KBT_CAN_FD) the termination updater.
#include <memory>

#include "BoardInitCanFD.h"
#include "InitFunctionRegistrar.h"
#include "UpdateCanKorvaCanFD.h"
#include "UpdateDI_CANFD.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorvaCANFD", &initKorvaCANFD);

[[maybe_unused]] const bool kDiRegistered = paramupdatedi::registerUpdateDI(
    "DiUpdate_CANFD",
    []() -> std::shared_ptr<paramupdatedi::IfUpdateDI> { return std::make_shared<paramupdatedi::UpdateDI_CANFD>(); });

constexpr int kArchetypeCanFd = 20;
[[maybe_unused]] const bool kTerminationRegistered =
    param_update_can::registerUpdateCan(kArchetypeCanFd, []() -> std::shared_ptr<param_update_can::IfUpdateCan> {
      return std::make_shared<param_update_can::KorvaCanFD>();
    });

}  // namespace
