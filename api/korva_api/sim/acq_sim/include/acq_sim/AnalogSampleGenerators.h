// Analog-input sample generators: sines, a constant, two 16-bit sines in one
// word, impulse trains, sawtooth and triangle waves.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acq_sim/SampleGenerator.h"

namespace acq_sim {

namespace detail {
struct EntryLayout;
struct SineSteps;
}  // namespace detail

// A sine per channel whose frequency follows from the channel index. Derived
// generators may replace the sample values through sample().
class DefaultAnalogSampleGenerator : public virtual IfSampleDataGenerator {
 public:
  DefaultAnalogSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  ~DefaultAnalogSampleGenerator() override;

  // sin(n * phase step) * amplitude * scaling, truncated towards zero.
  virtual std::int32_t sample(std::uint64_t n) const;

  void reset() override {}
  void generate(MeasurementBuffer& ring, std::uint64_t scans) override;
  bool hasParameter(const std::string& key) const override;
  std::string getParameter(const std::string& key) const override;
  bool setParameter(const std::string& key, const std::string& value) override;
  bool canPregenerate() const override { return true; }
  std::uint32_t samplesPerScan() const override { return static_cast<std::uint32_t>(entries_.size()); }
  // The plain sine; a derived generator's samples may be anything.
  bool writesSeamlessly() const override;
  bool valueColumns(std::vector<ScanValueColumn>& columns) const override;
  void columnValues(std::uint64_t scans, std::int32_t* const* out) override;

 protected:
  const acq_common::ScanEntries& entries() const { return entries_; }
  IfDataGeneratorTimeBase& timeBase() const { return *timeBase_; }

 private:
  acq_common::ScanEntries entries_;
  std::uint64_t entryCursor_ = 0;
  IfDataGeneratorTimeBase* timeBase_;
  std::uint32_t writeMask_;
  std::int32_t amplitude_;
  double frequency_;
  double phaseStep_;
  double scaling_ = 0.8;
  std::unique_ptr<detail::EntryLayout> layout_;
  std::unique_ptr<detail::SineSteps> sineSteps_;
};

// The carrier sine of the default generator; the modulation frequency is kept
// as a parameter and does not shape the samples.
class ModulatedAnalogSampleGenerator : public IfSampleDataGenerator {
 public:
  ModulatedAnalogSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  ~ModulatedAnalogSampleGenerator() override;

  void reset() override {}
  void generate(MeasurementBuffer& ring, std::uint64_t scans) override;
  bool hasParameter(const std::string& key) const override;
  std::string getParameter(const std::string& key) const override;
  bool setParameter(const std::string& key, const std::string& value) override;
  bool canPregenerate() const override { return true; }
  std::uint32_t samplesPerScan() const override { return static_cast<std::uint32_t>(entries_.size()); }
  bool writesSeamlessly() const override;
  bool valueColumns(std::vector<ScanValueColumn>& columns) const override;
  void columnValues(std::uint64_t scans, std::int32_t* const* out) override;

 private:
  void updateSteps();

  acq_common::ScanEntries entries_;
  std::uint64_t entryCursor_ = 0;
  IfDataGeneratorTimeBase* timeBase_;
  std::uint32_t writeMask_;
  std::int32_t amplitude_;
  double carrierFrequency_;
  double modulationFrequency_;
  double carrierStep_ = 0.0;
  double modulationStep_ = 0.0;
  double scaling_ = 0.8;
  std::unique_ptr<detail::EntryLayout> layout_;
  std::unique_ptr<detail::SineSteps> sineSteps_;
};

// The periodic shapes: impulse train, sawtooth and triangle. They share their
// parameters and refuse a bad value with false instead of an exception.
class PeriodicAnalogSampleGenerator : public IfSampleDataGenerator {
 public:
  ~PeriodicAnalogSampleGenerator() override;

  void reset() override {}
  void generate(MeasurementBuffer& ring, std::uint64_t scans) override;
  bool hasParameter(const std::string& key) const override;
  std::string getParameter(const std::string& key) const override;
  bool setParameter(const std::string& key, const std::string& value) override;
  bool canPregenerate() const override { return true; }
  std::uint32_t samplesPerScan() const override { return static_cast<std::uint32_t>(entries_.size()); }
  // The three shapes of this file; a shape derived elsewhere may keep state.
  bool writesSeamlessly() const override;
  bool valueColumns(std::vector<ScanValueColumn>& columns) const override;
  void columnValues(std::uint64_t scans, std::int32_t* const* out) override;

 protected:
  PeriodicAnalogSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  virtual std::int32_t shape(std::uint64_t n) const = 0;
  // shape() of samples first, first + stride, ... into out[0 .. count);
  // count is at most a few hundred.
  virtual void shapeRun(std::uint64_t first, std::uint64_t stride, std::size_t count, std::int32_t* out) const;
  // Recomputes what the shape derives from the frequency and sample rate.
  virtual void frequencyChanged() = 0;

  IfDataGeneratorTimeBase& timeBase() const { return *timeBase_; }
  std::uint32_t channelIndex() const { return entries_.empty() ? 0 : entries_.front().channelIndex; }

  std::int32_t amplitude_;
  double frequency_;
  double scaling_ = 0.8;

 private:
  void store(const std::string& key, const std::string& value);

  acq_common::ScanEntries entries_;
  std::uint64_t entryCursor_ = 0;
  IfDataGeneratorTimeBase* timeBase_;
  std::uint32_t writeMask_;
  std::unique_ptr<detail::EntryLayout> layout_;
};

// round(A * s) on every period-th sample, 0 between. A frequency of 0 gives
// no impulses; one too high for a period of one sample gives an impulse on
// every sample.
class ImpulseTrainAnalogSampleGenerator : public PeriodicAnalogSampleGenerator {
 public:
  ImpulseTrainAnalogSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  std::uint64_t period() const { return period_; }

 protected:
  std::int32_t shape(std::uint64_t n) const override;
  void shapeRun(std::uint64_t first, std::uint64_t stride, std::size_t count, std::int32_t* out) const override;
  void frequencyChanged() override;

 private:
  std::uint64_t period_ = 0;  // 0: no impulses
};

// A periodic wave computed from each sample's time: the time step follows
// the board's sample rate.
class TimeSteppedAnalogSampleGenerator : public PeriodicAnalogSampleGenerator {
 protected:
  TimeSteppedAnalogSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  void frequencyChanged() override;

  double timeStep_ = 0.0;
};

class SawtoothAnalogSampleGenerator : public TimeSteppedAnalogSampleGenerator {
 public:
  SawtoothAnalogSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);

 protected:
  std::int32_t shape(std::uint64_t n) const override;
  void shapeRun(std::uint64_t first, std::uint64_t stride, std::size_t count, std::int32_t* out) const override;
};

// Starts at +A * s; a frequency of 0 holds that level.
class TriangularAnalogSampleGenerator : public TimeSteppedAnalogSampleGenerator {
 public:
  TriangularAnalogSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);

 protected:
  std::int32_t shape(std::uint64_t n) const override;
  void shapeRun(std::uint64_t first, std::uint64_t stride, std::size_t count, std::int32_t* out) const override;
};

// round(A * value) once per scan, at the first entry's place.
class ConstantSignalAnalogSampleGenerator : public IfSampleDataGenerator {
 public:
  ConstantSignalAnalogSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  ~ConstantSignalAnalogSampleGenerator() override;

  void reset() override {}
  void generate(MeasurementBuffer& ring, std::uint64_t scans) override;
  bool hasParameter(const std::string& key) const override;
  std::string getParameter(const std::string& key) const override;
  bool setParameter(const std::string& key, const std::string& value) override;
  bool canPregenerate() const override { return true; }
  std::uint32_t samplesPerScan() const override { return static_cast<std::uint32_t>(entries_.size()); }
  bool writesSeamlessly() const override;
  // The first entry's place alone.
  bool valueColumns(std::vector<ScanValueColumn>& columns) const override;
  void columnValues(std::uint64_t scans, std::int32_t* const* out) override;

 private:
  acq_common::ScanEntries entries_;
  IfDataGeneratorTimeBase* timeBase_;
  std::uint32_t writeMask_;
  std::int32_t amplitude_;
  double value_ = 0.0;
  std::unique_ptr<detail::EntryLayout> layout_;
};

// Two 16-bit sines, timed in microseconds, in one 32-bit word per scan: the
// first in the low half, the second in the high half.
class Dual16bAnalogSampleGenerator : public IfSampleDataGenerator {
 public:
  Dual16bAnalogSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  ~Dual16bAnalogSampleGenerator() override;

  void reset() override;
  void generate(MeasurementBuffer& ring, std::uint64_t scans) override;
  bool hasParameter(const std::string& key) const override;
  std::string getParameter(const std::string& key) const override;
  bool setParameter(const std::string& key, const std::string& value) override;
  bool canPregenerate() const override { return true; }
  std::uint32_t samplesPerScan() const override { return static_cast<std::uint32_t>(entries_.size()); }

 private:
  acq_common::ScanEntries entries_;
  IfDataGeneratorTimeBase* timeBase_;
  double radPerUs0_ = 0.0;
  double radPerUs1_ = 0.0;
  double scaling_ = 0.8;
  std::unique_ptr<detail::EntryLayout> layout_;
};

}  // namespace acq_sim
