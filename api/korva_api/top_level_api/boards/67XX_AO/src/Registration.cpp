// Everything the 67XX_AO family provides, under the names its board
// descriptions use: so far the discrete channels of the analog-output
// boards.
#include <memory>

#include "UpdateDI67xxAo.h"

namespace {

[[maybe_unused]] const bool kDiRegistered = paramupdatedi::registerUpdateDI(
    "DiUpdate_67xx_AO",
    []() -> std::shared_ptr<paramupdatedi::IfUpdateDI> { return std::make_shared<paramupdatedi::UpdateDI_67xx_ao>(); });

}  // namespace
