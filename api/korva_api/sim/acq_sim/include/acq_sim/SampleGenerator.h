// What a sample generator is: the writer of one simulated channel's samples
// into an acquisition ring, and the time base it reads while it writes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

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

// One place of a scan that a generator fills with 32-bit values, stored as
// the analog families store them: 1- and 3-byte samples the value's low
// bytes, 2- and 4-byte samples the bits of the write mask in their word.
struct ScanValueColumn {
  std::uint64_t byteOffset = 0;  // within the scan
  unsigned bytes = 0;
  std::uint32_t writeMask = 0;
  bool operator==(const ScanValueColumn&) const = default;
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
  // For a generator that writes seamlessly and whose samples are whole
  // values at fixed places: appends those places, in the order of
  // columnValues, and returns true. A board may then ask for the values and
  // store whole scans itself, as generate would have stored them. False
  // (nothing appended) for any other generator, or while the generator
  // stands in the middle of a scan. A board asks once and keeps the
  // answer while the generator stays on it.
  virtual bool valueColumns(std::vector<ScanValueColumn>& columns) const {
    (void)columns;
    return false;
  }
  // The values of the next `scans` scans (at most kScanValueRun), column c's
  // into out[c][0 .. scans), each out[c] holding kScanValueRun values (a
  // generator may write past `scans`); the time base says where they
  // start, as for generate. Only after valueColumns answered true.
  virtual void columnValues(std::uint64_t scans, std::int32_t* const* out) {
    (void)scans;
    (void)out;
    throw std::logic_error("column values asked of a generator without value columns");
  }
};

inline constexpr std::size_t kScanValueRun = 512;

using SampleDataGeneratorPtr = std::shared_ptr<IfSampleDataGenerator>;
// The (key, value) parameters a generator is given before it generates.
using GeneratorParameters = std::vector<std::pair<std::string, std::string>>;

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
