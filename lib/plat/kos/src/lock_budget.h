// Inside the kernel services: the busy waits a thread makes while it holds
// a spin lock, measured against the manual clock's lock-hold budget.
#pragma once
#include <cstdint>

namespace kos::detail {

// From a stall under the manual clock, on the stalling thread.
void noteStall(std::uint64_t microseconds);
// From the manual clock's constructor.
void resetLockHoldRecord();
std::uint64_t lockHoldBreaches();
std::uint64_t longestLockHoldUs();

}  // namespace kos::detail
