// Replaying the board's CAN data file by the machine clock.
#include "pcisim/CanReplay.h"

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

void CanReplay::runUntil(std::uint64_t nowNs, const Put& put) {
  if (frames_.empty() || ended_ || nowNs <= originNs_) return;
  const std::uint64_t elapsed = nowNs - originNs_;
  const std::uint64_t period = nanosecondsOf(frames_.back().timeStamp);
  while (true) {
    const SIMULATION_CAN_FRAME& frame = frames_[position_];
    const std::uint64_t time = nanosecondsOf(frame.timeStamp) + passOffsetNs_;
    if (!(time < elapsed)) return;
    put(frame, originNs_ + time);
    if (++position_ == frames_.size()) {
      position_ = 0;
      if (period == 0) {
        ended_ = true;
        return;
      }
      passOffsetNs_ += period;
    }
  }
}

}  // namespace pcisim
