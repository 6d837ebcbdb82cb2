// What the simulator's generators write for a stream's places, all scans
// in one go on a counter of their own: the reference a board function's
// stepped stream must equal.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "acq_sim/AcqBoardSim.h"
#include "acq_sim/AcqSystemSim.h"
#include "acq_sim/GeneratorRegistry.h"
#include "acq_sim/MeasurementBuffer.h"
#include "acq_sim/PerformanceCounter.h"
#include "acq_sim/ScanDescriptor.h"
#include "pcisim/AcqSource.h"

namespace pcisim::testing {

inline std::vector<std::uint8_t> generatedInOneGo(const AcqSource::Stream& stream, std::uint64_t scans) {
  constexpr std::uint64_t kSecond = AcqSource::kTicksPerSecond;
  auto counter = std::make_shared<acq_sim::ManualPerformanceCounter>(kSecond);
  acq_sim::AcqSystemSim system(counter);
  system.setBoardCount(1);
  system.setPolicy("SET_SAMPLE_GENERATION_METHOD", "SAMPLE_GEN_DURING_ACQ");
  acq_common::ScanDescriptor descriptor;
  descriptor.setScanSize(stream.scanBytes);
  for (const legacy_scan::AnalogSlot& s : stream.layout.slots)
    descriptor.addEntry({0, s.channel, s.bitOffset, legacy_scan::wordMask(s), s.bitSize});
  system.setScanDescriptor(0, &descriptor);
  system.setSampleRate(0, stream.scansPerSecond);
  for (const legacy_scan::AnalogSlot& s : stream.layout.slots)
    EXPECT_TRUE(system.makeChannelGenerator(0, 0, s.channel, acq_sim::defaultAnalogGenerator(s.channel)));
  std::vector<std::uint8_t> memory((scans + 1) * stream.scanBytes);
  acq_sim::MeasurementBuffer ring;
  EXPECT_TRUE(ring.setup(stream.scanBytes, 1, scans + 1, memory.data()));
  EXPECT_TRUE(system.attachBuffer(0, false, &ring));
  EXPECT_TRUE(system.prepare(0));
  EXPECT_TRUE(system.start(0));
  counter->set(scans * kSecond / stream.scansPerSecond);
  system.boardAt(0)->advanceTime();
  EXPECT_EQ(system.boardAt(0)->generatedScans(), scans);
  memory.resize(scans * stream.scanBytes);
  return memory;
}

}  // namespace pcisim::testing
