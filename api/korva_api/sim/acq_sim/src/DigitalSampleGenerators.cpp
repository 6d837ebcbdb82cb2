#include "acq_sim/DigitalSampleGenerators.h"

#include "RingAccess.h"
#include "acq_sim/GeneratorParameters.h"

namespace acq_sim {

// ---------------------------------------------------------------------------
// Digital

DefaultDigitalSampleGenerator::DefaultDigitalSampleGenerator(const acq_common::ScanEntries& entries,
                                                             IfDataGeneratorTimeBase& timeBase)
    : entries_(entries), timeBase_(&timeBase), layout_(std::make_unique<detail::EntryLayout>(entries)) {
  bits_ = entries.empty() ? 0 : entries.front().bitSize;
  mask_ = bits_ >= 32 ? 0xFFFFFFFFu : static_cast<std::uint32_t>((std::uint64_t{1} << bits_) - 1);
  writer_ = bits_ == 8 ? Writer::Byte : bits_ == 16 ? Writer::Word16 : bits_ >= 32 ? Writer::Word32 : Writer::LowBits;
}

DefaultDigitalSampleGenerator::~DefaultDigitalSampleGenerator() = default;

void DefaultDigitalSampleGenerator::reset() {
  toggleInterval_ = 1;
  value_ = 0;
  sampleCount_ = 0;
  patternIndex_ = 0;
  values_.clear();
}

void DefaultDigitalSampleGenerator::store(const detail::RingView& view, std::uint64_t place,
                                          std::uint32_t value) const {
  switch (writer_) {
    case Writer::Byte:
      view.store(place, value, 1);
      break;
    case Writer::Word16:
      view.store(place, value, 2);
      break;
    case Writer::Word32:
      view.store(place, value, 4);
      break;
    case Writer::LowBits:
      // Other widths keep the bits of the word at and above the sample.
      view.storeMasked(place, value, mask_, 4);
      break;
  }
}

void DefaultDigitalSampleGenerator::writeLevel(MeasurementBuffer& ring, std::uint64_t scans,
                                               std::uint32_t level) const {
  const std::uint32_t value = level & mask_;
  detail::forEachScan(ring, *layout_, scans,
                      [&](const detail::RingView& view, std::uint64_t at, std::uint64_t) { store(view, at, value); });
}

void DefaultDigitalSampleGenerator::generate(MeasurementBuffer& ring, std::uint64_t scans) {
  if (toggleInterval_ == 0) {
    writeLevel(ring, scans, value_);
    sampleCount_ += scans;
    return;
  }
  const std::uint64_t interval = toggleInterval_;
  const std::uint64_t first = sampleCount_ % interval;
  detail::RingView view(ring);
  if (view.usable() && layout_->size() != 0) {
    std::uint64_t place = view.add(view.start, view.reduce(layout_->byteOffset[0]));
    for (std::uint64_t j = first; j < first + scans; ++j) {
      // The toggle sample still carries the old level; the new one follows.
      store(view, place, value_ & mask_);
      if (j % interval == 0) {
        std::uint32_t pattern = 0;
        if (values_.empty()) {
          const auto x = static_cast<std::uint32_t>(((sampleCount_ + j) / interval) & 0x7F);
          pattern = x * 0x10204081u;
        } else {
          patternIndex_ = static_cast<std::uint32_t>((patternIndex_ + 1) % values_.size());
          pattern = values_[patternIndex_];
        }
        value_ = ~pattern;
      }
      place = view.add(place, view.scanStep);
    }
  }
  sampleCount_ += scans;
}

bool DefaultDigitalSampleGenerator::hasParameter(const std::string& key) const {
  return keyEquals(key, "SET_TOGGLE_INTERVAL") || keyEquals(key, "ADD_VALUE");
}

std::string DefaultDigitalSampleGenerator::getParameter(const std::string& key) const {
  if (keyEquals(key, "SET_TOGGLE_INTERVAL")) return formatWhole(toggleInterval_);
  return {};
}

bool DefaultDigitalSampleGenerator::setParameter(const std::string& key, const std::string& value) {
  if (keyEquals(key, "SET_TOGGLE_INTERVAL")) {
    toggleInterval_ = parseUInt32(value);
  } else if (keyEquals(key, "ADD_VALUE")) {
    values_.push_back(parseUInt32(value));
  }
  return false;
}

// ---------------------------------------------------------------------------
// Counter

DefaultCounterSampleGenerator::DefaultCounterSampleGenerator(const acq_common::ScanEntries& entries,
                                                             IfDataGeneratorTimeBase& timeBase)
    : entries_(entries), timeBase_(&timeBase), layout_(std::make_unique<detail::EntryLayout>(entries)) {}

DefaultCounterSampleGenerator::~DefaultCounterSampleGenerator() = default;

void DefaultCounterSampleGenerator::reset() {
  counter_ = 0;
  increment_ = 1;
  divider_ = 1;
}

void DefaultCounterSampleGenerator::generate(MeasurementBuffer& ring, std::uint64_t scans) {
  detail::forEachSample(ring, *layout_, entryCursor_, scans,
                        [&](const detail::RingView& view, std::uint64_t at, std::size_t, std::uint64_t) {
                          // In 64 bits, so that the lowest counter over -1 does not trap.
                          const std::int64_t quotient = std::int64_t{counter_} / divider_;
                          view.store(at, static_cast<std::uint32_t>(quotient), 4);
                          counter_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(counter_) +
                                                               static_cast<std::uint32_t>(increment_));
                        });
}

bool DefaultCounterSampleGenerator::hasParameter(const std::string& key) const {
  return keyEquals(key, "SET_INCREMENT") || keyEquals(key, "SET_DIVIDER");
}

std::string DefaultCounterSampleGenerator::getParameter(const std::string& key) const {
  if (keyEquals(key, "SET_INCREMENT")) return formatWhole(increment_);
  if (keyEquals(key, "SET_DIVIDER")) return formatWhole(divider_);
  return {};
}

bool DefaultCounterSampleGenerator::setParameter(const std::string& key, const std::string& value) {
  if (keyEquals(key, "SET_INCREMENT")) {
    increment_ = parseInt32(value);
    return true;
  }
  if (keyEquals(key, "SET_DIVIDER")) {
    const std::int32_t divider = parseInt32(value);
    if (divider == 0) return false;
    divider_ = divider;
    return true;
  }
  return false;
}

// ---------------------------------------------------------------------------
// Sub-counter

DefaultSubCounterSampleGenerator::DefaultSubCounterSampleGenerator(const acq_common::ScanEntries& entries,
                                                                   IfDataGeneratorTimeBase& timeBase)
    : entries_(entries), timeBase_(&timeBase), layout_(std::make_unique<detail::EntryLayout>(entries)) {}

DefaultSubCounterSampleGenerator::~DefaultSubCounterSampleGenerator() = default;

void DefaultSubCounterSampleGenerator::generate(MeasurementBuffer& ring, std::uint64_t scans) {
  const auto value = static_cast<std::uint32_t>(value_);
  detail::forEachSample(ring, *layout_, entryCursor_, scans,
                        [&](const detail::RingView& view, std::uint64_t at, std::size_t, std::uint64_t k) {
                          view.store(at, (k % 2 == 0 ? 0x50000000u : 0x20000000u) | value, 4);
                        });
}

bool DefaultSubCounterSampleGenerator::hasParameter(const std::string& key) const {
  return keyEquals(key, "SET_SUBCOUNTER_VALUE");
}

std::string DefaultSubCounterSampleGenerator::getParameter(const std::string& key) const {
  return keyEquals(key, "SET_SUBCOUNTER_VALUE") ? formatWhole(value_) : std::string();
}

bool DefaultSubCounterSampleGenerator::setParameter(const std::string& key, const std::string& value) {
  if (!keyEquals(key, "SET_SUBCOUNTER_VALUE")) return false;
  value_ = parseInt32(value);
  return true;
}

// ---------------------------------------------------------------------------
// Buffer position

BufferPosSampleGenerator::BufferPosSampleGenerator(const acq_common::ScanEntries& entries,
                                                   IfDataGeneratorTimeBase& timeBase)
    : entries_(entries), timeBase_(&timeBase), layout_(std::make_unique<detail::EntryLayout>(entries)) {}

BufferPosSampleGenerator::~BufferPosSampleGenerator() = default;

void BufferPosSampleGenerator::generate(MeasurementBuffer& ring, std::uint64_t scans) {
  detail::forEachScan(ring, *layout_, scans, [](const detail::RingView& view, std::uint64_t at, std::uint64_t k) {
    view.store(at, k == 0 ? 0u : static_cast<std::uint32_t>(((k & 0xF) + 1) << 24), 4);
  });
}

}  // namespace acq_sim
