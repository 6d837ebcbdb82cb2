// Everything the CAN family provides: by its archetype (9 KBT_CAN) the bus
// termination of its channels.
#include <memory>

#include "UpdateCanKorvaCan.h"

namespace {

constexpr int kArchetypeCan = 9;
[[maybe_unused]] const bool kTerminationRegistered = param_update_can::registerUpdateCan(
    kArchetypeCan,
    []() -> std::shared_ptr<param_update_can::IfUpdateCan> { return std::make_shared<param_update_can::KorvaCan>(); });

}  // namespace
