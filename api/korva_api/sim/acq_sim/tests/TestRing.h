// Small helpers of the generator tests: a time base that tests set by hand
// and a ring over owned memory whose samples can be read back.
#pragma once
#include <cstdint>
#include <cstring>
#include <vector>

#include "acq_sim/MeasurementBuffer.h"
#include "acq_sim/SampleGenerator.h"

namespace acq_sim::test {

struct FakeTimeBase : IfDataGeneratorTimeBase {
  std::uint32_t rate = 10000;
  std::uint64_t startUs = 0;
  std::uint64_t lastUs = 0;
  std::uint64_t scans = 0;
  std::uint64_t generated = 0;

  std::uint32_t sampleRate() const override { return rate; }
  std::uint64_t startTimeUs() const override { return startUs; }
  std::uint64_t lastScanTimeUs() const override { return lastUs; }
  std::uint64_t scanCount() const override { return scans; }
  std::uint64_t generatedScans() const override { return generated; }
};

// A ring of `scanCount` scans of `scanSize` bytes (one scan per block).
struct TestRing {
  std::vector<std::uint8_t> memory;
  MeasurementBuffer ring;

  TestRing(std::uint64_t scanSize, std::uint64_t scanCount, std::uint8_t fill = 0)
      : memory(scanSize * scanCount, fill) {
    ring.setup(scanSize, 1, scanCount, memory.data(), memory.size());
  }
  std::uint32_t read(std::uint64_t scan, std::uint64_t byteOffset, unsigned bytes) const {
    std::uint32_t value = 0;
    std::memcpy(&value, memory.data() + scan * ring.scanSize() + byteOffset, bytes);
    return value;
  }
  std::int32_t read16s(std::uint64_t scan, std::uint64_t byteOffset) const {
    return static_cast<std::int16_t>(read(scan, byteOffset, 2));
  }
};

inline acq_common::ScanEntry entry(std::uint32_t type, std::uint32_t index, std::uint32_t bitOffset,
                                   std::uint32_t bits) {
  const std::uint64_t mask = (((std::uint64_t{1} << bits) - 1) << (bitOffset % 32)) & 0xFFFFFFFFu;
  return acq_common::ScanEntry(type, index, bitOffset, mask, bits);
}

}  // namespace acq_sim::test
