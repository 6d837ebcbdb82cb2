// The table written from pending_strategies.txt at build time, and the one
// report of a part of the library that is not built yet, which the seams
// and the pending strategies share.
#pragma once
#include <atomic>
#include <cstddef>
#include <string_view>

#include "korva_core/PendingStrategies.h"

namespace korva_seams {

extern const PendingStrategy kPendingStrategyRows[];
extern const std::size_t kPendingStrategyCount;

// Logs "<what>: <name> (<detailLead><detail>)" into the developer log the
// first time the flag is seen clear.
void reportNotBuiltOnce(std::atomic_flag& reported, std::string_view what, std::string_view name,
                        std::string_view detailLead, std::string_view detail) noexcept;

}  // namespace korva_seams
