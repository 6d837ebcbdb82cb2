/*
 * Converts a board's ticks since the start into a sample count at a given rate, in integers
 * throughout; elapsedNow asks for a rate of 10^9 to get nanoseconds.
 */
#include <numeric>
#include <stdexcept>

#include "board_sim/BoardSimHost.h"

namespace sim {

std::uint64_t samplesSinceStart(const IfSimAcquisition::TimeBase& base, std::uint64_t rate) {
  if (base.tickFrequency == 0) throw std::runtime_error("bad rational: zero denominator");
  std::uint64_t numerator = base.lastTick - base.startTick;
  std::uint64_t denominator = base.tickFrequency;
  if (numerator == 0) {
    denominator = 1;
  } else {
    const std::uint64_t g = std::gcd(numerator, denominator);
    numerator /= g;
    denominator /= g;
  }
  const std::uint64_t d = std::gcd(rate, denominator);
  // Dividing by the common factor first keeps the product small. For 3000 ticks at 2000 a second
  // and rate 1000: 3/2, then 500 * 3 / 1 = 1500.
  return (rate / d * numerator) / (denominator / d);
}

std::optional<IfSimAcquisition::Elapsed> IfSimAcquisition::elapsedNow(std::int32_t board) {
  const auto base = timeBase(board);
  if (!base) return std::nullopt;
  const std::uint64_t ns = samplesSinceStart(*base, 1000000000u);
  return Elapsed{ns / 1000000000u, static_cast<std::uint32_t>(ns % 1000000000u)};
}

}  // namespace sim
