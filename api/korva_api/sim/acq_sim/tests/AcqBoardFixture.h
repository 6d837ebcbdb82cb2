// One simulated board on a hand-driven counter (one tick a microsecond):
// 1000 scans per second, a ring of 4 blocks of 10 scans of 8 bytes, and a
// counter generator whose samples number the scans in generation order.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "TestRing.h"
#include "acq_sim/AcqSystemSim.h"
#include "acq_sim/MeasurementBuffer.h"
#include "acq_sim/ScanDescriptor.h"

namespace acq_sim::test {

// Board 0 of `system` with `layout`, `ring` and `rate`, freed manually,
// generating during the acquisition with the counter generator on channel
// (1, 0); false when a step is refused.
inline bool setUpCountingBoard(AcqSystemSim& system, const acq_common::ScanDescriptor& layout, MeasurementBuffer& ring,
                               std::uint32_t rate) {
  if (!system.setScanDescriptor(0, &layout) || !system.attachBuffer(0, false, &ring)) return false;
  system.setSampleRate(0, rate);
  system.setPolicy("SET_SAMPLE_FREE_POLICY", "FREE_SAMPLES_MANUALLY");
  system.setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_DURING_ACQ");
  return static_cast<bool>(system.makeChannelGenerator(0, 1, 0, "DefaultCounterSampleGenerator"));
}

class BoardFixture : public ::testing::Test {
 protected:
  static constexpr std::uint64_t kBlockTicks = 10000;  // one block of 10 scans at 1000 scans per second

  void SetUp() override {
    system.setBoardCount(1);
    layout.setScanSize(8);
    layout.addEntry(entry(1, 0, 0, 32));
    layout.addEntry(entry(0, 0, 32, 16));
    ASSERT_TRUE(ring.setup(8, 10, 4, memory.data()));
    ASSERT_TRUE(setUpCountingBoard(system, layout, ring, 1000));
  }
  AcqBoardSim& board() { return *system.getBoard(0); }
  void startBoard() {
    system.prepare(0);
    system.start(0);
  }
  void elapse(double blocks) { clock->advance(static_cast<std::uint64_t>(blocks * kBlockTicks)); }
  std::uint32_t available() {
    std::uint32_t scans = 0xDEADBEEF;
    EXPECT_TRUE(system.availableScans(0, scans));
    return scans;
  }
  // The counter sample of a ring slot.
  std::uint32_t slot(std::size_t scan) const {
    std::uint32_t value = 0;
    std::memcpy(&value, memory.data() + scan * 8, 4);
    return value;
  }

  std::shared_ptr<ManualPerformanceCounter> clock = std::make_shared<ManualPerformanceCounter>(1000000, 777);
  AcqSystemSim system{clock};
  acq_common::ScanDescriptor layout;
  std::vector<std::uint8_t> memory = std::vector<std::uint8_t>(8 * 10 * 4, 0xEE);
  MeasurementBuffer ring;
};

}  // namespace acq_sim::test
