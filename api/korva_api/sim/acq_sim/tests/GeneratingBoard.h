// The ring comparisons of the generation tests: one simulated board that
// generates into its ring while it acquires, on a hand-driven counter (one
// tick a microsecond), and the byte-by-byte comparison of its ring with a
// reference ring that generators wrote alone.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "TestRing.h"
#include "acq_sim/AcqSystemSim.h"
#include "acq_sim/MeasurementBuffer.h"
#include "acq_sim/ScanDescriptor.h"

namespace acq_sim::test {

// What both the board's ring and a reference ring hold before generation.
inline constexpr std::uint8_t kRingFill = 0x77;

// Board 0 of its own system: a ring of `blocks` blocks of `blockScans`
// scans of `scanSize` bytes at `rate` scans per second, freed
// automatically. A test adds the layout's entries, attaches, makes the
// channels' generators and starts.
struct GeneratingBoard {
  GeneratingBoard(std::uint64_t scanSize, std::uint64_t blockScans, std::uint64_t blocks, std::uint32_t rate)
      : scanSize(scanSize), rate(rate), memory(scanSize * blockScans * blocks, kRingFill) {
    system.setBoardCount(1);
    layout.setScanSize(static_cast<std::uint32_t>(scanSize));
    ringReady = ring.setup(scanSize, blockScans, blocks, memory.data());
  }
  GeneratingBoard(const GeneratingBoard&) = delete;
  GeneratingBoard& operator=(const GeneratingBoard&) = delete;

  // The layout and the ring to the board, generation during the
  // acquisition; false when a step is refused.
  bool attach() {
    if (!ringReady || !system.setScanDescriptor(0, &layout) || !system.attachBuffer(0, false, &ring)) return false;
    system.setSampleRate(0, rate);
    system.setPolicy("SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_AUTO");
    system.setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_DURING_ACQ");
    return true;
  }
  void start() {
    system.prepare(0);
    system.start(0);
  }
  // The time of `scans` scans passes and the board is polled; the scans
  // waiting then, through `waiting`.
  bool tick(std::uint64_t scans, std::uint32_t& waiting) {
    clock->advance(scans * 1000000 / rate);
    return system.availableScans(0, waiting);
  }
  std::uint64_t generatedScans() { return system.getBoard(0)->generatedScans(); }

  const std::uint64_t scanSize;
  const std::uint32_t rate;
  std::shared_ptr<ManualPerformanceCounter> clock = std::make_shared<ManualPerformanceCounter>(1000000, 0);
  AcqSystemSim system{clock};
  acq_common::ScanDescriptor layout;
  std::vector<std::uint8_t> memory;
  MeasurementBuffer ring;
  bool ringReady = false;
};

// Whether two rings of `scanSize`-byte scans hold the same bytes; else
// where the first difference lies.
inline ::testing::AssertionResult sameRing(const std::vector<std::uint8_t>& actual,
                                           const std::vector<std::uint8_t>& expected, std::uint64_t scanSize) {
  if (actual.size() != expected.size())
    return ::testing::AssertionFailure() << "rings of " << actual.size() << " and " << expected.size() << " bytes";
  std::size_t first = 0;
  while (first < actual.size() && actual[first] == expected[first]) ++first;
  if (first == actual.size()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "first difference in scan " << first / scanSize << ", byte "
                                       << first % scanSize;
}

}  // namespace acq_sim::test
