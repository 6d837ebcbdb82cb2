// Everything the CANFD family provides, under the names its board
// descriptions use: so far the discrete channels of the CAN FD boards.
#include <memory>

#include "UpdateDI_CANFD.h"

namespace {

[[maybe_unused]] const bool kDiRegistered = paramupdatedi::registerUpdateDI(
    "DiUpdate_CANFD",
    []() -> std::shared_ptr<paramupdatedi::IfUpdateDI> { return std::make_shared<paramupdatedi::UpdateDI_CANFD>(); });

}  // namespace
