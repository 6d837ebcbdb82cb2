// Replaying the board's CAN data file by the machine clock.
#include "pcisim/CanReplay.h"

#include <algorithm>
#include <cmath>

namespace pcisim {
namespace {

// A frame's time in whole nanoseconds; a time that is no number or lies
// before 0 counts as 0, so a broken line never holds the replay back.
std::uint64_t nanosecondsOf(double seconds) {
  if (!(seconds > 0.0)) return 0;
  return static_cast<std::uint64_t>(std::llround(seconds * 1e9));
}

}  // namespace

void CanReplay::setFrames(std::vector<SIMULATION_CAN_FRAME> frames) {
  frames_ = std::move(frames);
  rewind(originNs_);
}

void CanReplay::rewind(std::uint64_t originNs) {
  originNs_ = originNs;
  position_ = 0;
  passOffsetNs_ = 0;
  ended_ = false;
}

std::uint64_t CanReplay::runUntil(std::uint64_t nowNs, const Put& put, std::uint64_t limit) {
  if (frames_.empty() || ended_ || nowNs <= originNs_) return 0;
  const std::uint64_t elapsed = nowNs - originNs_;
  const std::uint64_t period = nanosecondsOf(frames_.back().timeStamp);
  std::uint64_t latest = 0;
  for (const SIMULATION_CAN_FRAME& frame : frames_) latest = std::max(latest, nanosecondsOf(frame.timeStamp));
  std::uint64_t delivered = 0;
  std::uint64_t skipped = 0;
  while (true) {
    if (position_ == 0 && period > 0 && delivered >= limit && elapsed > passOffsetNs_ + latest) {
      const std::uint64_t passes = (elapsed - passOffsetNs_ - latest) / period;
      skipped += passes * frames_.size();
      passOffsetNs_ += passes * period;
    }
    const SIMULATION_CAN_FRAME& frame = frames_[position_];
    const std::uint64_t time = nanosecondsOf(frame.timeStamp) + passOffsetNs_;
    if (!(time < elapsed)) return skipped;
    put(frame, originNs_ + time);
    ++delivered;
    if (++position_ == frames_.size()) {
      position_ = 0;
      if (period == 0) {
        ended_ = true;
        return skipped;
      }
      passOffsetNs_ += period;
    }
  }
}

}  // namespace pcisim
