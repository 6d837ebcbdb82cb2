// The quiet answers of one ring of a device, by the device's own object for
// that ring (the simulated board's acquisition): what a read loop's poll
// between two blocks asks, answered from what the device published for this
// moment, without a device call. Found by board index (DevQuietRingOf) and
// valid until the configuration changes: the ring commands keep it in
// their record of the board, which the next call under the API lock
// makes stale.
#pragma once
#include <cstdint>

struct DevQuietRingOps {
  // True and the value when the device has the answer now, false (nothing
  // written) when the caller must make the device call.
  bool (*availSampleCount)(void* ring, std::uint32_t& count) noexcept;
  bool (*currentStartPos)(void* ring, std::uint64_t& position) noexcept;
  // True when freed, false (nothing freed) when the caller must make the
  // device call: the device refuses here only where a refusal changes
  // nothing.
  bool (*setFreeSampleCount)(void* ring, std::uint32_t count) noexcept;
};

struct DevQuietRing {
  void* ring = nullptr;
  const DevQuietRingOps* ops = nullptr;
  explicit operator bool() const { return ops != nullptr; }
};
