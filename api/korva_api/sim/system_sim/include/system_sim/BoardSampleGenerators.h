// Sample generators that read back what the host writes into a simulated
// board: the digital output register, a constant analog-output register and
// the analog-output stream in the board's output memory.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "acq_sim/AnalogSampleGenerators.h"
#include "acq_sim/DigitalSampleGenerators.h"
#include "acq_sim/MeasurementBuffer.h"
#include "board_sim/KorvaBarSim.h"

namespace sim {

// A generator that must be connected to its simulated board.
class IfKorvaSampleDataGenerator : public virtual acq_sim::IfSampleDataGenerator {
 public:
  // Throws "Singleton not instantiated" without a system simulator and
  // std::out_of_range for an index that is no simulated board.
  virtual bool attachToBoard(std::int32_t board) = 0;
};

inline constexpr std::uint32_t kDigitalOutLow = 16556;   // bits 0..31
inline constexpr std::uint32_t kDigitalOutHigh = 16560;  // bits 32..63
inline constexpr std::uint32_t kAoConstantBase = 1312;   // + 4 x channel

// The digital output level of the board as the channel's input samples.
class DigitalInOutSampleGenerator : public acq_sim::DefaultDigitalSampleGenerator {
 public:
  DigitalInOutSampleGenerator(const acq_common::ScanEntries& entries, acq_sim::IfDataGeneratorTimeBase& timeBase);
  ~DigitalInOutSampleGenerator() override;

  // A channel whose bits cross bit 32 stays unconnected (level 0).
  void attach(KorvaBarSim* bar);
  void generate(acq_sim::MeasurementBuffer& ring, std::uint64_t scans) override;
  std::uint32_t level() const { return level_; }

 private:
  void onWrite(KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value);

  KorvaBarSim* bar_ = nullptr;
  bool connected_ = false;
  std::uint32_t level_ = 0;
  std::uint32_t firstBit_ = 0;
  std::uint32_t endBit_ = 0;
};

// The last value written to the channel's analog-output register.
class AnalogOutConstSampleGenerator : public IfKorvaSampleDataGenerator, public acq_sim::DefaultAnalogSampleGenerator {
 public:
  AnalogOutConstSampleGenerator(const acq_common::ScanEntries& entries, acq_sim::IfDataGeneratorTimeBase& timeBase);
  ~AnalogOutConstSampleGenerator() override;

  bool attachToBoard(std::int32_t board) override;
  std::int32_t sample(std::uint64_t n) const override;
  bool canPregenerate() const override { return false; }
  void reset() override {}

 private:
  void onWrite(KorvaBarSim&, std::uint32_t bar, std::uint32_t offset, std::uint32_t value);

  KorvaBarSim* bar_ = nullptr;
  std::uint32_t channel_ = 0;
  std::uint32_t value_ = 0;
};

// The analog-output stream that the host places into the board's output
// ring, copied into the input ring scan by scan.
class KORVAAOStreamSampleGenerator : public IfKorvaSampleDataGenerator {
 public:
  KORVAAOStreamSampleGenerator(const acq_common::ScanEntries& entries, acq_sim::IfDataGeneratorTimeBase& timeBase);

  bool attachToBoard(std::int32_t board) override;
  void reset() override { source_ = nullptr; }
  void generate(acq_sim::MeasurementBuffer& ring, std::uint64_t scans) override;
  bool hasParameter(const std::string&) const override { return false; }
  std::string getParameter(const std::string&) const override { return {}; }
  bool setParameter(const std::string&, const std::string&) override { return false; }
  bool canPregenerate() const override { return false; }
  std::uint32_t samplesPerScan() const override { return static_cast<std::uint32_t>(entries_.size()); }

  // Attaches to a source ring directly (the board's output memory).
  void attachSource(acq_sim::MeasurementBuffer* source, const acq_common::ScanEntry& sourceEntry, bool consume);

 private:
  acq_common::ScanEntries entries_;
  acq_common::ScanEntry sourceEntry_;
  std::int32_t board_ = 0;
  acq_sim::MeasurementBuffer* source_ = nullptr;
  bool consume_ = false;
};

}  // namespace sim
