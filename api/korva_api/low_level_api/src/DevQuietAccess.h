// The quiet answers of a device's ring (DevQuietRing.h) as the read loop's
// polls take them: inline, since a host polls thousands of times between
// two blocks. Each answers false (nothing written, nothing freed) when the
// device has no such answer now, or when the operation's trace record would
// be written (LogKernelCalls): the caller then makes the device call.
#pragma once
#include <cstdint>

#include "ApiLog.h"
#include "DevQuietRing.h"
#include "FunctionTraceScope.h"

namespace dev_quiet_detail {
// The operation's level-2 scope would write nothing.
inline bool quietAllowed() noexcept { return !tracePrintsAtConstruction(getApiLogLevel(), 2); }
}  // namespace dev_quiet_detail

// DevGetAvailSampleCount and DevGetCurrentStartPos by the quiet ring.
inline bool DevQuietAvailSampleCount(const DevQuietRing& ring, std::uint32_t& count) noexcept {
  return ring && dev_quiet_detail::quietAllowed() && ring.ops->availSampleCount(ring.ring, count);
}
inline bool DevQuietCurrentStartPos(const DevQuietRing& ring, std::uint64_t& position) noexcept {
  return ring && dev_quiet_detail::quietAllowed() && ring.ops->currentStartPos(ring.ring, position);
}
// DevSetFreeSampleCount the same way, where the device frees without a
// refusal's side effects.
inline bool DevQuietSetFreeSampleCount(const DevQuietRing& ring, std::uint32_t count) noexcept {
  return ring && dev_quiet_detail::quietAllowed() && ring.ops->setFreeSampleCount(ring.ring, count);
}
