// Sample generators of digital inputs, counters and sub-counters, and the
// marker of the position within one generated stretch of scans.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "acq_sim/SampleGenerator.h"

namespace acq_sim {

namespace detail {
struct EntryLayout;
struct RingView;
}  // namespace detail

// A digital level at the first entry's place that changes every toggle
// interval samples, to the complement of a running pattern or of the next
// value added with "ADD_VALUE". A toggle interval of 0 holds the level.
class DefaultDigitalSampleGenerator : public IfSampleDataGenerator {
 public:
  DefaultDigitalSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  ~DefaultDigitalSampleGenerator() override;

  void reset() override;
  void generate(MeasurementBuffer& ring, std::uint64_t scans) override;
  bool hasParameter(const std::string& key) const override;
  std::string getParameter(const std::string& key) const override;
  // Stores the value but answers false, whatever the key.
  bool setParameter(const std::string& key, const std::string& value) override;
  bool canPregenerate() const override { return true; }
  std::uint32_t samplesPerScan() const override { return static_cast<std::uint32_t>(entries_.size()); }

 protected:
  const acq_common::ScanEntries& entries() const { return entries_; }
  IfDataGeneratorTimeBase& timeBase() const { return *timeBase_; }
  std::uint32_t mask() const { return mask_; }
  std::uint64_t sampleCount() const { return sampleCount_; }
  void addSamples(std::uint64_t samples) { sampleCount_ += samples; }
  // Writes level AND mask into `scans` scans from the write position, at the
  // first entry's place, with the writer of the entry's width.
  void writeLevel(MeasurementBuffer& ring, std::uint64_t scans, std::uint32_t level) const;

 private:
  enum class Writer { Byte, Word16, Word32, LowBits };
  void store(const detail::RingView& view, std::uint64_t place, std::uint32_t value) const;

  acq_common::ScanEntries entries_;
  IfDataGeneratorTimeBase* timeBase_;
  std::uint32_t value_ = 0;
  std::uint32_t mask_;
  std::uint32_t toggleInterval_ = 1;
  std::uint64_t sampleCount_ = 0;
  std::uint32_t patternIndex_ = 0;
  std::vector<std::uint32_t> values_;
  Writer writer_;
  std::uint32_t bits_;
  std::unique_ptr<detail::EntryLayout> layout_;
};

// counter / divider as a whole 32-bit word in every entry; the counter then
// grows by the increment.
class DefaultCounterSampleGenerator : public IfSampleDataGenerator {
 public:
  DefaultCounterSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  ~DefaultCounterSampleGenerator() override;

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
  std::uint64_t entryCursor_ = 0;
  std::int32_t counter_ = 0;
  std::int32_t increment_ = 1;
  std::int32_t divider_ = 1;
  std::unique_ptr<detail::EntryLayout> layout_;
};

// 0x50000000 | value and 0x20000000 | value by turns, from the first sample
// of every call.
class DefaultSubCounterSampleGenerator : public IfSampleDataGenerator {
 public:
  DefaultSubCounterSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  ~DefaultSubCounterSampleGenerator() override;

  void reset() override { value_ = 80; }
  void generate(MeasurementBuffer& ring, std::uint64_t scans) override;
  bool hasParameter(const std::string& key) const override;
  std::string getParameter(const std::string& key) const override;
  bool setParameter(const std::string& key, const std::string& value) override;
  bool canPregenerate() const override { return true; }
  std::uint32_t samplesPerScan() const override { return static_cast<std::uint32_t>(entries_.size()); }

 private:
  acq_common::ScanEntries entries_;
  IfDataGeneratorTimeBase* timeBase_;
  std::uint64_t entryCursor_ = 0;
  std::int32_t value_ = 80;
  std::unique_ptr<detail::EntryLayout> layout_;
};

// At the first entry's place: 0 in the first scan of a call, then
// ((k AND 0xF) + 1) << 24 in scan k.
class BufferPosSampleGenerator : public IfSampleDataGenerator {
 public:
  BufferPosSampleGenerator(const acq_common::ScanEntries& entries, IfDataGeneratorTimeBase& timeBase);
  ~BufferPosSampleGenerator() override;

  void reset() override {}
  void generate(MeasurementBuffer& ring, std::uint64_t scans) override;
  bool hasParameter(const std::string&) const override { return false; }
  std::string getParameter(const std::string&) const override { return {}; }
  bool setParameter(const std::string&, const std::string&) override { return false; }
  bool canPregenerate() const override { return true; }
  std::uint32_t samplesPerScan() const override { return static_cast<std::uint32_t>(entries_.size()); }

 private:
  acq_common::ScanEntries entries_;
  IfDataGeneratorTimeBase* timeBase_;
  std::unique_ptr<detail::EntryLayout> layout_;
};

}  // namespace acq_sim
