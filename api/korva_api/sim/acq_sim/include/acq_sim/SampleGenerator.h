// What a sample generator is: the writer of one simulated channel's samples
// into an acquisition ring, and the time base it reads while it writes.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "acq_sim/ScanDescriptor.h"

namespace acq_sim {

class MeasurementBuffer;

class IfDataGeneratorTimeBase {
 public:
  virtual ~IfDataGeneratorTimeBase() = default;
  // Scans per second.
  virtual std::uint32_t sampleRate() const = 0;
  // Start of the acquisition and end of the last generated scan, in
  // microseconds of the performance counter.
  virtual std::uint64_t startTimeUs() const = 0;
  virtual std::uint64_t lastScanTimeUs() const = 0;
  // Scan periods consumed since the start. 64 bits, so that a long
  // acquisition never sees its sample index jump back to 0.
  virtual std::uint64_t scanCount() const = 0;
  // Scans written into the ring since the start. Where channels have
  // different numbers of places in a scan, a scan consumes several scan
  // periods; a channel's own sample count is this times its places.
  virtual std::uint64_t generatedScans() const = 0;
};

class IfSampleDataGenerator {
 public:
  virtual ~IfSampleDataGenerator() = default;
  // Back to the initial parameters and position.
  virtual void reset() = 0;
  // Writes `scans` scans from the ring's write position on, wrapping at its
  // end. The ring's cursors do not move.
  virtual void generate(MeasurementBuffer& ring, std::uint64_t scans) = 0;
  virtual bool hasParameter(const std::string& key) const = 0;
  // Empty for a key the generator does not have.
  virtual std::string getParameter(const std::string& key) const = 0;
  virtual bool setParameter(const std::string& key, const std::string& value) = 0;
  // Whether the generator may fill a whole ring before the acquisition.
  virtual bool canPregenerate() const = 0;
  // The number of scan entries the generator was made with.
  virtual std::uint32_t samplesPerScan() const = 0;
  // Whether writing scans in several calls leaves the same bytes as
  // writing them in one: then the board may write a long stretch piece by
  // piece, every generator over one piece before the next.
  virtual bool writesSeamlessly() const { return false; }
};

using SampleDataGeneratorPtr = std::shared_ptr<IfSampleDataGenerator>;

// Makes generators of one kind. The entries are the channel's places in the
// scan (copied by the generator); the time base must outlive the generator.
class GeneratorCreator {
 public:
  virtual ~GeneratorCreator() = default;
  virtual SampleDataGeneratorPtr create(const acq_common::ScanEntries& entries,
                                        IfDataGeneratorTimeBase& timeBase) const = 0;
};

template <class Generator>
class GeneratorCreatorT : public GeneratorCreator {
 public:
  SampleDataGeneratorPtr create(const acq_common::ScanEntries& entries,
                                IfDataGeneratorTimeBase& timeBase) const override {
    return std::make_shared<Generator>(entries, timeBase);
  }
};

}  // namespace acq_sim
