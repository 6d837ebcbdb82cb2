// The measurement jobs: each turns the samples of one channel, of one group
// of digital channels, or the frames of the board's CAN channels into
// numbers and lets its evaluators write the channel results. A job reads
// the block in place; it checks once per block that its sample lies inside
// a scan and the scans inside the block, and yields no values otherwise
// (said once per job).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "calculon.h"
#include "measurement_log.h"
#include "scan_entry.h"

namespace korva_cal {

class CanFrameReader;
class MeasResults;
struct MeasDetails;

class KorvaCalMeasurementJob {
 public:
  KorvaCalMeasurementJob(std::string name, ScanEntry entry, MeasLog log);
  virtual ~KorvaCalMeasurementJob() = default;
  KorvaCalMeasurementJob(const KorvaCalMeasurementJob&) = delete;
  KorvaCalMeasurementJob& operator=(const KorvaCalMeasurementJob&) = delete;

  // `count` scans of `stride` bytes each, from the start of `block`.
  virtual std::vector<double> evaluate(std::span<const std::uint8_t> block, std::int32_t stride,
                                       std::uint32_t count) = 0;

  const std::string& name() const { return name_; }
  const ScanEntry& entry() const { return entry_; }
  std::int32_t entryType() const { return entry_.type; }
  // The number from the name's first digit on; -1 without digits or when
  // they are not the name's whole rest.
  int channelIndex() const { return channelIndexOf(name_).value; }

 protected:
  // True when a sample of `width` bytes at the entry's byte offset lies in
  // every one of `count` scans of `stride` bytes inside `block`.
  bool samplesInside(std::span<const std::uint8_t> block, std::int32_t stride, std::uint32_t count, std::size_t width);
  // Once per job.
  void warnOnce(const std::string& text);
  void runEvaluators(const std::vector<double>& values);

  std::vector<std::shared_ptr<Calculon>> evaluators_;
  MeasLog log_;

 private:
  std::string name_;
  ScanEntry entry_;
  bool warned_ = false;
};

// raw x scale + offset of the samples at `first`, `stride` bytes apart;
// reads stride, count, scale and offset from its job when it runs.
using SampleConverter = std::function<std::vector<double>(const std::uint8_t* first)>;

// One analog channel: 16-, 24- or 32-bit little-endian signed samples.
class KorvaCalAnalogJob final : public KorvaCalMeasurementJob {
 public:
  KorvaCalAnalogJob(std::string name, ScanEntry entry, double scale, double offset,
                    std::shared_ptr<MeasDetails> details, std::shared_ptr<MeasResults> results, bool withEvaluators,
                    MeasLog log);
  ~KorvaCalAnalogJob() override;
  std::vector<double> evaluate(std::span<const std::uint8_t> block, std::int32_t stride, std::uint32_t count) override;
  // A converted value is raw sample x scale + offset from the next block on.
  void setScaling(double scale, double offset) {
    scale_ = scale;
    offset_ = offset;
  }

 private:
  template <int Bits>
  std::vector<double> convert(const std::uint8_t* first) const;

  std::shared_ptr<MeasResults> results_;
  SampleConverter converter_;
  std::int32_t stride_ = 0;
  std::uint32_t count_ = 0;
  double scale_;
  double offset_;
};

// One counter sample: 16-bit counters unsigned, 32-bit signed, 64-bit
// signed, unscaled.
class KorvaCalCounterJob final : public KorvaCalMeasurementJob {
 public:
  KorvaCalCounterJob(std::string name, ScanEntry entry, std::shared_ptr<MeasResults> results, bool withEvaluators,
                     MeasLog log);
  ~KorvaCalCounterJob() override;
  std::vector<double> evaluate(std::span<const std::uint8_t> block, std::int32_t stride, std::uint32_t count) override;

 private:
  std::shared_ptr<MeasResults> results_;
};

// One group of digital channels: the group word of `width` bits (read
// with as many bytes as the width needs), masked to the width.
class KorvaCalDigitalGroupJob final : public KorvaCalMeasurementJob {
 public:
  KorvaCalDigitalGroupJob(std::string name, ScanEntry entry, std::shared_ptr<MeasResults> results, bool withEvaluators,
                          int width, MeasLog log);
  ~KorvaCalDigitalGroupJob() override;
  std::vector<double> evaluate(std::span<const std::uint8_t> block, std::int32_t stride, std::uint32_t count) override;

  std::int64_t mask() const { return mask_; }

 private:
  std::shared_ptr<MeasResults> results_;
  int width_;
  std::int64_t mask_;
};

// The used CAN FD (or classic CAN) channels of a board: each keeps the
// newest frame of every read that brought one of it, in the record of
// "CANFD" (or "CAN") + channel number. Ignores the block.
class KorvaCalCANFDJob : public KorvaCalMeasurementJob {
 public:
  // The frames one read asks for.
  static constexpr std::int32_t kFrameBufferSize = 2048;

  KorvaCalCANFDJob(std::shared_ptr<CanFrameReader> access, int board, std::vector<std::int32_t> channels,
                   std::shared_ptr<MeasResults> results, MeasLog log);
  std::vector<double> evaluate(std::span<const std::uint8_t> block, std::int32_t stride, std::uint32_t count) override;

 protected:
  KorvaCalCANFDJob(std::string name, std::shared_ptr<CanFrameReader> access, int board,
                   std::vector<std::int32_t> channels, std::shared_ptr<MeasResults> results, MeasLog log);

 private:
  std::vector<std::int32_t> channels_;
  std::shared_ptr<MeasResults> results_;
  std::shared_ptr<CanFrameReader> access_;
  int board_;
};

class KorvaCalCANJob final : public KorvaCalCANFDJob {
 public:
  KorvaCalCANJob(std::shared_ptr<CanFrameReader> access, int board, std::vector<std::int32_t> channels,
                 std::shared_ptr<MeasResults> results, MeasLog log);
};

}  // namespace korva_cal
