// The received side of the board's CAN controllers: the frames of the
// board's CAN data file, played by the machine clock as the library's
// simulation plays them. The frames come in file order; a pass of the file
// lasts until its last frame's time and the next pass starts that much
// later; a file whose last frame lies at time 0 is played once. Times run
// from the moment reception started (the replay rewinds then), and every
// frame due goes to each controller receiving at that moment.
//
// No lock of its own: the board function's lock serialises the clock and
// the register writes that call it.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "BoardSimulationInfo.h"

namespace pcisim {

class CanReplay {
 public:
  void setFrames(std::vector<SIMULATION_CAN_FRAME> frames);
  bool hasFrames() const { return !frames_.empty(); }
  // Rewinds the replay so that its time 0 is the machine time `originNs`.
  void rewind(std::uint64_t originNs);
  // Hands every frame due before the machine time `nowNs` to `put` with its
  // own machine time, in order, and moves past them. Once `limit` frames
  // came in one call, whole passes that lie behind the clock are skipped
  // at once (a clock that jumps far ahead never walks a short file pass by
  // pass); answers the frames so skipped.
  using Put = std::function<void(const SIMULATION_CAN_FRAME& frame, std::uint64_t atNs)>;
  std::uint64_t runUntil(std::uint64_t nowNs, const Put& put, std::uint64_t limit);

 private:
  std::vector<SIMULATION_CAN_FRAME> frames_;
  std::uint64_t originNs_ = 0;
  std::size_t position_ = 0;
  std::uint64_t passOffsetNs_ = 0;
  bool ended_ = false;
};

}  // namespace pcisim
