// The measurement jobs: sample conversion in place and the CAN frame walk.
#include "measurement_job.h"

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "can_frame_reader.h"
#include "meas_details.h"
#include "meas_results.h"

namespace korva_cal {
namespace {

// The little-endian unsigned value of `bytes` bytes at `at`.
std::uint64_t littleEndian(const std::uint8_t* at, std::size_t bytes) {
  std::uint64_t value = 0;
  for (std::size_t i = 0; i < bytes; ++i) value |= std::uint64_t{at[i]} << (8 * i);
  return value;
}

std::string describe(const ScanEntry& entry) {
  return "bit offset " + std::to_string(entry.bitOffset) + ", " + std::to_string(entry.bitSize) + " bits";
}

}  // namespace

KorvaCalMeasurementJob::KorvaCalMeasurementJob(std::string name, ScanEntry entry, MeasLog log)
    : log_(std::move(log)), name_(std::move(name)), entry_(entry) {}

void KorvaCalMeasurementJob::warnOnce(const std::string& text) {
  if (warned_) return;
  warned_ = true;
  log_("WARNING: " + name_ + ": " + text);
}

bool KorvaCalMeasurementJob::samplesInside(std::span<const std::uint8_t> block, std::int32_t stride,
                                           std::uint32_t count, std::size_t width) {
  if (count == 0) return false;
  if (stride <= 0) {
    warnOnce("a scan of " + std::to_string(stride) + " bytes holds no sample; no values");
    return false;
  }
  if (entry_.bitOffset < 0 || static_cast<std::uint64_t>(entry_.bitOffset / 8) + width > std::uint64_t(stride)) {
    warnOnce("the sample at " + describe(entry_) + " lies outside the scan of " + std::to_string(stride) +
             " bytes; no values");
    return false;
  }
  const std::uint64_t needed =
      std::uint64_t{count - 1} * std::uint64_t(stride) + std::uint64_t(entry_.bitOffset / 8) + width;
  if (needed > block.size()) {
    warnOnce(std::to_string(count) + " scans of " + std::to_string(stride) + " bytes do not fit a block of " +
             std::to_string(block.size()) + " bytes; no values");
    return false;
  }
  return true;
}

void KorvaCalMeasurementJob::runEvaluators(const std::vector<double>& values) {
  if (values.empty()) return;
  for (const auto& evaluator : evaluators_) evaluator->evaluate(values);
}

KorvaCalAnalogJob::KorvaCalAnalogJob(std::string name, ScanEntry entry, double scale, double offset,
                                     std::shared_ptr<MeasDetails> details, std::shared_ptr<MeasResults> results,
                                     bool withEvaluators, MeasLog log)
    : KorvaCalMeasurementJob(std::move(name), entry, std::move(log)),
      results_(std::move(results)),
      scale_(scale),
      offset_(offset) {
  results_->attachJob(this->name());
  switch (entry.bitSize) {
    case 16:
      converter_ = [this](const std::uint8_t* first) { return convert<16>(first); };
      break;
    case 24:
      converter_ = [this](const std::uint8_t* first) { return convert<24>(first); };
      break;
    case 32:
      converter_ = [this](const std::uint8_t* first) { return convert<32>(first); };
      break;
    default:
      break;
  }
  if (!withEvaluators) return;
  evaluators_.push_back(std::make_shared<CalculonMinMax>(this->name(), results_));
  evaluators_.push_back(std::make_shared<CalculonAvgRms>(this->name(), results_));
  evaluators_.push_back(std::make_shared<CalculonPhase>(this->name(), results_));
  evaluators_.push_back(std::make_shared<CalculonSpecialSamples>(this->name(), results_, std::move(details)));
}

KorvaCalAnalogJob::~KorvaCalAnalogJob() { results_->detachJob(name()); }

template <int Bits>
std::vector<double> KorvaCalAnalogJob::convert(const std::uint8_t* first) const {
  std::vector<double> values(count_);
  const std::uint8_t* at = first;
  for (std::uint32_t i = 0; i < count_; ++i, at += stride_) {
    std::int32_t raw;
    if constexpr (Bits == 16) {
      std::int16_t v;
      std::memcpy(&v, at, sizeof v);
      raw = v;
    } else if constexpr (Bits == 24) {
      // The third byte carries the sign.
      const std::uint32_t u = at[0] | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16);
      raw = static_cast<std::int32_t>(u << 8) >> 8;
    } else {
      std::memcpy(&raw, at, sizeof raw);
    }
    values[i] = raw * scale_ + offset_;
  }
  return values;
}

std::vector<double> KorvaCalAnalogJob::evaluate(std::span<const std::uint8_t> block, std::int32_t stride,
                                                std::uint32_t count) {
  stride_ = stride;
  count_ = count;
  if (!converter_) {
    warnOnce("the sample at " + describe(entry()) + " has no converter (16, 24 or 32 bits); no values");
    return {};
  }
  if (!samplesInside(block, stride, count, static_cast<std::size_t>(entry().bitSize / 8))) return {};
  std::vector<double> values = converter_(block.data() + entry().bitOffset / 8);
  runEvaluators(values);
  return values;
}

KorvaCalCounterJob::KorvaCalCounterJob(std::string name, ScanEntry entry, std::shared_ptr<MeasResults> results,
                                       bool withEvaluators, MeasLog log)
    : KorvaCalMeasurementJob(std::move(name), entry, std::move(log)), results_(std::move(results)) {
  results_->attachJob(this->name());
  if (withEvaluators) evaluators_.push_back(std::make_shared<CalculonCNT>(this->name(), results_));
}

KorvaCalCounterJob::~KorvaCalCounterJob() { results_->detachJob(name()); }

std::vector<double> KorvaCalCounterJob::evaluate(std::span<const std::uint8_t> block, std::int32_t stride,
                                                 std::uint32_t count) {
  const int bits = entry().bitSize;
  if (bits != 16 && bits != 32 && bits != 64) {
    warnOnce("the counter sample at " + describe(entry()) + " has no reading (16, 32 or 64 bits); no values");
    return {};
  }
  const std::size_t width = static_cast<std::size_t>(bits / 8);
  if (!samplesInside(block, stride, count, width)) return {};
  std::vector<double> values(count);
  const std::uint8_t* at = block.data() + entry().bitOffset / 8;
  for (std::uint32_t i = 0; i < count; ++i, at += stride) {
    const std::uint64_t raw = littleEndian(at, width);
    if (bits == 16)
      values[i] = static_cast<double>(raw);
    else if (bits == 32)
      values[i] = static_cast<std::int32_t>(static_cast<std::uint32_t>(raw));
    else
      values[i] = static_cast<double>(static_cast<std::int64_t>(raw));
  }
  runEvaluators(values);
  return values;
}

KorvaCalDigitalGroupJob::KorvaCalDigitalGroupJob(std::string name, ScanEntry entry,
                                                 std::shared_ptr<MeasResults> results, bool withEvaluators, int width,
                                                 MeasLog log)
    : KorvaCalMeasurementJob(std::move(name), entry, std::move(log)),
      results_(std::move(results)),
      width_(width),
      mask_(width >= 1 && width <= 32 ? static_cast<std::int64_t>((std::uint64_t{1} << width) - 1) : 0) {
  results_->attachJob(this->name());
  if (withEvaluators) evaluators_.push_back(std::make_shared<CalculonDI>(this->name(), results_, width, log_));
}

KorvaCalDigitalGroupJob::~KorvaCalDigitalGroupJob() { results_->detachJob(name()); }

std::vector<double> KorvaCalDigitalGroupJob::evaluate(std::span<const std::uint8_t> block, std::int32_t stride,
                                                      std::uint32_t count) {
  if (width_ < 1 || width_ > 32) {
    warnOnce("a group of " + std::to_string(width_) + " bits has no word (1 to 32 bits); no values");
    return {};
  }
  const std::size_t width = static_cast<std::size_t>((width_ + 7) / 8);
  if (!samplesInside(block, stride, count, width)) return {};
  std::vector<double> values(count);
  const std::uint8_t* at = block.data() + entry().bitOffset / 8;
  for (std::uint32_t i = 0; i < count; ++i, at += stride)
    values[i] = static_cast<double>(littleEndian(at, width) & static_cast<std::uint64_t>(mask_));
  runEvaluators(values);
  return values;
}

KorvaCalCANFDJob::KorvaCalCANFDJob(std::shared_ptr<CanFrameReader> access, int board,
                                   std::vector<std::int32_t> channels, std::shared_ptr<MeasResults> results,
                                   MeasLog log)
    : KorvaCalCANFDJob("CANFD", std::move(access), board, std::move(channels), std::move(results), std::move(log)) {}

KorvaCalCANFDJob::KorvaCalCANFDJob(std::string name, std::shared_ptr<CanFrameReader> access, int board,
                                   std::vector<std::int32_t> channels, std::shared_ptr<MeasResults> results,
                                   MeasLog log)
    : KorvaCalMeasurementJob(std::move(name), ScanEntry{}, std::move(log)),
      channels_(std::move(channels)),
      results_(std::move(results)),
      access_(std::move(access)),
      board_(board) {}

std::vector<double> KorvaCalCANFDJob::evaluate(std::span<const std::uint8_t>, std::int32_t, std::uint32_t) {
  std::vector<BOARD_CAN_FD_FRAME_NG> frames(kFrameBufferSize);
  std::int32_t count = 0;
  // Only the frames written count; the result code says nothing more.
  (void)access_->readCANNg(board_, frames.data(), kFrameBufferSize, count);
  const std::size_t n = static_cast<std::size_t>(std::clamp(count, 0, kFrameBufferSize));
  if (n == 0) return {};
  std::unordered_set<std::int32_t> taken;
  auto access = results_->access();
  for (std::size_t i = n; i-- > 0;) {
    const std::int32_t channel = frames[i].Port;
    if (std::find(channels_.begin(), channels_.end(), channel) == channels_.end()) continue;
    if (!taken.insert(channel).second) continue;
    access.channelResults(name() + std::to_string(channel)).lastFrame = frames[i];
  }
  return {};
}

KorvaCalCANJob::KorvaCalCANJob(std::shared_ptr<CanFrameReader> access, int board, std::vector<std::int32_t> channels,
                               std::shared_ptr<MeasResults> results, MeasLog log)
    : KorvaCalCANFDJob("CAN", std::move(access), board, std::move(channels), std::move(results), std::move(log)) {}

}  // namespace korva_cal
