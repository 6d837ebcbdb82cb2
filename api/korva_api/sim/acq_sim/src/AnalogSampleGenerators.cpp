#include "acq_sim/AnalogSampleGenerators.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>
#include <typeinfo>

#include "RingAccess.h"
#include "WaveRuns.h"
#include "acq_sim/GeneratorParameters.h"

namespace acq_sim {

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;

std::uint32_t firstBitSize(const acq_common::ScanEntries& entries) {
  return entries.empty() ? 0 : entries.front().bitSize;
}
std::uint32_t firstChannelIndex(const acq_common::ScanEntries& entries) {
  return entries.empty() ? 0 : entries.front().channelIndex;
}

// Full-scale amplitude and write mask by sample width. The default generator
// keeps the low byte of 24-bit words out of its mask; the others do not.
std::int32_t fullAmplitude(std::uint32_t bits) { return bits == 16 ? 0x7FFF : bits == 24 ? 0x7FFFFF : 0x7FFFFFFF; }
std::uint32_t defaultWriteMask(std::uint32_t bits) {
  return bits == 16 ? 0xFFFFu : bits == 24 ? 0xFFFFFF00u : 0xFFFFFFFFu;
}
std::uint32_t familyWriteMask(std::uint32_t bits) {
  return bits == 16 ? 0xFFFFu : bits == 24 ? 0xFFFFFFu : 0xFFFFFFFFu;
}

// R / (20 (i + 1)) for odd channel indices, R / (100 (i + 1)) for even ones,
// in whole numbers.
double defaultSineFrequency(std::uint32_t channelIndex, std::uint32_t rate) {
  const std::uint64_t divisor = (channelIndex % 2 == 1 ? 20u : 100u) * (std::uint64_t{channelIndex} + 1);
  return static_cast<double>(static_cast<std::uint32_t>(rate / divisor));
}

// Radians per sample: 2 pi / (rate / f). A rate or frequency of 0 holds the
// phase, where the division would give an infinite step.
double phaseStep(double frequency, std::uint32_t rate) {
  const double samplesPerPeriod = static_cast<double>(rate) / frequency;
  if (frequency == 0.0 || samplesPerPeriod == 0.0 || !std::isfinite(samplesPerPeriod)) return 0.0;
  return kTwoPi / samplesPerPeriod;
}

// The index of the next sample of a channel: the samples it wrote since the
// start, its places in a scan times the scans written. Counted per channel,
// so that a channel with one place on a board whose other channels have two
// continues its wave from one poll to the next.
std::uint64_t firstSampleIndex(const IfDataGeneratorTimeBase& timeBase, const acq_common::ScanEntries& entries) {
  return timeBase.generatedScans() * entries.size();
}

// The sine trunc(sin(n step) A s) of the default and the modulated generator.
void writeSineColumns(MeasurementBuffer& ring, const detail::EntryLayout& layout, detail::SineSteps& steps,
                      std::uint64_t& cursor, std::uint64_t first, std::uint64_t scans, std::uint32_t mask, double step,
                      std::int32_t amplitude, double scaling) {
  detail::writeColumns(
      ring, layout, cursor, first, scans, mask,
      [&](std::uint64_t from, std::uint64_t stride, std::size_t count, std::int32_t* out) {
        detail::sineValues(detail::SampleRun{from, stride, count}, steps, step, amplitude, scaling, out);
      });
}

// The same sine's values for a board that stores whole scans itself.
void fillSineColumns(const detail::EntryLayout& layout, detail::SineSteps& steps, std::uint64_t first,
                     std::uint64_t scans, std::int32_t* const* out, double step, std::int32_t amplitude,
                     double scaling) {
  detail::fillEntryColumns(
      layout, first, scans, out,
      [&](std::uint64_t from, std::uint64_t stride, std::size_t count, std::int32_t* values) {
        detail::sineValues(detail::SampleRun{from, stride, count}, steps, step, amplitude, scaling, values);
      });
}

double secondsPerSample(std::uint32_t rate) { return rate == 0 ? 0.0 : 1.0 / static_cast<double>(rate); }

// Refusals of the periodic and constant generators: caught inside setParameter.
struct Refused : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

}  // namespace

// ---------------------------------------------------------------------------
// Default sine

DefaultAnalogSampleGenerator::DefaultAnalogSampleGenerator(const acq_common::ScanEntries& entries,
                                                           IfDataGeneratorTimeBase& timeBase)
    : entries_(entries),
      timeBase_(&timeBase),
      writeMask_(defaultWriteMask(firstBitSize(entries))),
      amplitude_(fullAmplitude(firstBitSize(entries))),
      frequency_(defaultSineFrequency(firstChannelIndex(entries), timeBase.sampleRate())),
      phaseStep_(phaseStep(frequency_, timeBase.sampleRate())),
      layout_(std::make_unique<detail::EntryLayout>(entries)),
      sineSteps_(std::make_unique<detail::SineSteps>()) {}

DefaultAnalogSampleGenerator::~DefaultAnalogSampleGenerator() = default;

bool DefaultAnalogSampleGenerator::writesSeamlessly() const {
  return typeid(*this) == typeid(DefaultAnalogSampleGenerator);
}

std::int32_t DefaultAnalogSampleGenerator::sample(std::uint64_t n) const {
  return detail::sineFormula(n, phaseStep_, amplitude_, scaling_);
}

void DefaultAnalogSampleGenerator::generate(MeasurementBuffer& ring, std::uint64_t scans) {
  const std::uint64_t first = firstSampleIndex(*timeBase_, entries_);
  const std::uint32_t mask = writeMask_;
  const detail::EntryLayout& layout = *layout_;
  if (typeid(*this) == typeid(DefaultAnalogSampleGenerator)) {
    // The plain sine, in runs, without a virtual call per sample.
    writeSineColumns(ring, layout, *sineSteps_, entryCursor_, first, scans, mask, phaseStep_, amplitude_, scaling_);
    return;
  }
  detail::forEachSample(ring, layout, entryCursor_, scans,
                        [&](const detail::RingView& view, std::uint64_t offset, std::size_t e, std::uint64_t k) {
                          detail::storeAnalog(view, offset, layout.byteCount[e],
                                              static_cast<std::uint32_t>(sample(first + k)), mask);
                        });
}

bool DefaultAnalogSampleGenerator::valueColumns(std::vector<ScanValueColumn>& columns) const {
  return writesSeamlessly() && detail::appendEntryColumns(*layout_, entryCursor_, writeMask_, columns);
}

void DefaultAnalogSampleGenerator::columnValues(std::uint64_t scans, std::int32_t* const* out) {
  fillSineColumns(*layout_, *sineSteps_, firstSampleIndex(*timeBase_, entries_), scans, out, phaseStep_, amplitude_,
                  scaling_);
}

namespace {

// The parameters every wave generator offers: frequency, amplitude and
// scaling factor.
bool isWaveParameter(const std::string& key) {
  return keyEquals(key, "SIGNAL_FREQUENCY") || keyEquals(key, "SIGNAL_AMPLITUDE") || keyEquals(key, "SCALING_FACTOR");
}

std::string waveParameter(const std::string& key, double frequency, std::int32_t amplitude, double scaling) {
  if (keyEquals(key, "SIGNAL_FREQUENCY")) return formatReal(frequency);
  if (keyEquals(key, "SIGNAL_AMPLITUDE")) return formatWhole(amplitude);
  if (keyEquals(key, "SCALING_FACTOR")) return formatReal(scaling);
  return {};
}

// The amplitude (a real number, truncated to 32 bits) or the scaling factor
// of a sine generator; false for any other key.
bool setAmplitudeOrScaling(const std::string& key, const std::string& value, std::int32_t& amplitude, double& scaling) {
  if (keyEquals(key, "SIGNAL_AMPLITUDE")) {
    amplitude = detail::truncate32(parseReal(value));
    return true;
  }
  if (keyEquals(key, "SCALING_FACTOR")) {
    scaling = parseReal(value);
    return true;
  }
  return false;
}

}  // namespace

bool DefaultAnalogSampleGenerator::hasParameter(const std::string& key) const { return isWaveParameter(key); }

std::string DefaultAnalogSampleGenerator::getParameter(const std::string& key) const {
  return waveParameter(key, frequency_, amplitude_, scaling_);
}

bool DefaultAnalogSampleGenerator::setParameter(const std::string& key, const std::string& value) {
  if (keyEquals(key, "SIGNAL_FREQUENCY")) {
    frequency_ = parseReal(value);
    if (!(frequency_ >= 0.0)) return false;  // stored, but the phase step stays
    phaseStep_ = phaseStep(frequency_, timeBase_->sampleRate());
    return true;
  }
  return setAmplitudeOrScaling(key, value, amplitude_, scaling_);
}

// ---------------------------------------------------------------------------
// Modulated

ModulatedAnalogSampleGenerator::ModulatedAnalogSampleGenerator(const acq_common::ScanEntries& entries,
                                                               IfDataGeneratorTimeBase& timeBase)
    : entries_(entries),
      timeBase_(&timeBase),
      writeMask_(familyWriteMask(firstBitSize(entries))),
      amplitude_(fullAmplitude(firstBitSize(entries))),
      carrierFrequency_(defaultSineFrequency(firstChannelIndex(entries), timeBase.sampleRate())),
      modulationFrequency_(carrierFrequency_ / (100.0 * (static_cast<double>(firstChannelIndex(entries)) + 1.0))),
      layout_(std::make_unique<detail::EntryLayout>(entries)),
      sineSteps_(std::make_unique<detail::SineSteps>()) {
  updateSteps();
}

ModulatedAnalogSampleGenerator::~ModulatedAnalogSampleGenerator() = default;

bool ModulatedAnalogSampleGenerator::writesSeamlessly() const {
  return typeid(*this) == typeid(ModulatedAnalogSampleGenerator);
}

void ModulatedAnalogSampleGenerator::updateSteps() {
  carrierStep_ = phaseStep(carrierFrequency_, timeBase_->sampleRate());
  modulationStep_ = phaseStep(modulationFrequency_, timeBase_->sampleRate());
}

void ModulatedAnalogSampleGenerator::generate(MeasurementBuffer& ring, std::uint64_t scans) {
  const std::uint64_t first = firstSampleIndex(*timeBase_, entries_);
  writeSineColumns(ring, *layout_, *sineSteps_, entryCursor_, first, scans, writeMask_, carrierStep_, amplitude_,
                   scaling_);
}

bool ModulatedAnalogSampleGenerator::valueColumns(std::vector<ScanValueColumn>& columns) const {
  return writesSeamlessly() && detail::appendEntryColumns(*layout_, entryCursor_, writeMask_, columns);
}

void ModulatedAnalogSampleGenerator::columnValues(std::uint64_t scans, std::int32_t* const* out) {
  fillSineColumns(*layout_, *sineSteps_, firstSampleIndex(*timeBase_, entries_), scans, out, carrierStep_, amplitude_,
                  scaling_);
}

bool ModulatedAnalogSampleGenerator::hasParameter(const std::string& key) const {
  return isWaveParameter(key) || keyEquals(key, "SIGNAL_MOD_FREQUENCY");
}

std::string ModulatedAnalogSampleGenerator::getParameter(const std::string& key) const {
  if (keyEquals(key, "SIGNAL_MOD_FREQUENCY")) return formatReal(modulationFrequency_);
  return waveParameter(key, carrierFrequency_, amplitude_, scaling_);
}

bool ModulatedAnalogSampleGenerator::setParameter(const std::string& key, const std::string& value) {
  const bool carrier = keyEquals(key, "SIGNAL_FREQUENCY");
  if (carrier || keyEquals(key, "SIGNAL_MOD_FREQUENCY")) {
    double& frequency = carrier ? carrierFrequency_ : modulationFrequency_;
    frequency = parseReal(value);
    if (!(frequency >= 0.0)) return false;
    updateSteps();
    return true;
  }
  return setAmplitudeOrScaling(key, value, amplitude_, scaling_);
}

// ---------------------------------------------------------------------------
// Impulse train, sawtooth, triangle

PeriodicAnalogSampleGenerator::PeriodicAnalogSampleGenerator(const acq_common::ScanEntries& entries,
                                                             IfDataGeneratorTimeBase& timeBase)
    : amplitude_(fullAmplitude(firstBitSize(entries))),
      frequency_(0.0),
      entries_(entries),
      timeBase_(&timeBase),
      writeMask_(familyWriteMask(firstBitSize(entries))),
      layout_(std::make_unique<detail::EntryLayout>(entries)) {
  // 0.1, 0.2 or 0.5 Hz by the channel index taken as a signed number.
  switch (static_cast<std::int32_t>(channelIndex()) % 3) {
    case 1:
      frequency_ = 0.2;
      break;
    case 2:
      frequency_ = 0.5;
      break;
    default:
      frequency_ = 0.1;
      break;
  }
}

PeriodicAnalogSampleGenerator::~PeriodicAnalogSampleGenerator() = default;

bool PeriodicAnalogSampleGenerator::writesSeamlessly() const {
  const std::type_info& type = typeid(*this);
  return type == typeid(ImpulseTrainAnalogSampleGenerator) || type == typeid(SawtoothAnalogSampleGenerator) ||
         type == typeid(TriangularAnalogSampleGenerator);
}

void PeriodicAnalogSampleGenerator::generate(MeasurementBuffer& ring, std::uint64_t scans) {
  const std::uint64_t first = firstSampleIndex(*timeBase_, entries_);
  detail::writeColumns(ring, *layout_, entryCursor_, first, scans, writeMask_,
                       [&](std::uint64_t from, std::uint64_t stride, std::size_t count, std::int32_t* out) {
                         shapeRun(from, stride, count, out);
                       });
}

bool PeriodicAnalogSampleGenerator::valueColumns(std::vector<ScanValueColumn>& columns) const {
  return writesSeamlessly() && detail::appendEntryColumns(*layout_, entryCursor_, writeMask_, columns);
}

void PeriodicAnalogSampleGenerator::columnValues(std::uint64_t scans, std::int32_t* const* out) {
  detail::fillEntryColumns(*layout_, firstSampleIndex(*timeBase_, entries_), scans, out,
                           [&](std::uint64_t from, std::uint64_t stride, std::size_t count, std::int32_t* values) {
                             shapeRun(from, stride, count, values);
                           });
}

void PeriodicAnalogSampleGenerator::shapeRun(std::uint64_t first, std::uint64_t stride, std::size_t count,
                                             std::int32_t* out) const {
  for (std::size_t i = 0; i < count; ++i) out[i] = shape(first + i * stride);
}

bool PeriodicAnalogSampleGenerator::hasParameter(const std::string& key) const { return isWaveParameter(key); }

std::string PeriodicAnalogSampleGenerator::getParameter(const std::string& key) const {
  return waveParameter(key, frequency_, amplitude_, scaling_);
}

void PeriodicAnalogSampleGenerator::store(const std::string& key, const std::string& value) {
  if (keyEquals(key, "SIGNAL_FREQUENCY")) {
    const double frequency = parseReal(value);
    if (frequency < 0.0) throw Refused("Invalid frequency");
    frequency_ = frequency;
    frequencyChanged();
  } else if (keyEquals(key, "SIGNAL_AMPLITUDE")) {
    amplitude_ = parseInt32(value);
  } else if (keyEquals(key, "SCALING_FACTOR")) {
    scaling_ = parseReal(value);
  } else {
    throw Refused("Invalid parameter key " + key);
  }
}

bool PeriodicAnalogSampleGenerator::setParameter(const std::string& key, const std::string& value) {
  try {
    store(key, value);
    return true;
  } catch (const std::invalid_argument&) {
    return false;  // a refusal or an unreadable value
  }
}

ImpulseTrainAnalogSampleGenerator::ImpulseTrainAnalogSampleGenerator(const acq_common::ScanEntries& entries,
                                                                     IfDataGeneratorTimeBase& timeBase)
    : PeriodicAnalogSampleGenerator(entries, timeBase) {
  const std::uint32_t bits = firstBitSize(entries);
  switch (static_cast<std::int32_t>(channelIndex()) % 3) {
    case 1:
      amplitude_ = bits == 16 ? 0x3FFF : bits == 24 ? 0x3FFFFF : 0x3FFFFFFF;
      break;
    case 2:
      amplitude_ = bits == 16 ? 0x1FFF : bits == 24 ? 0x1FFFFF : 0x1FFFFFFF;
      break;
    default:
      break;
  }
  frequencyChanged();
}

void ImpulseTrainAnalogSampleGenerator::frequencyChanged() {
  const double samples = std::round(static_cast<double>(timeBase().sampleRate()) / frequency_);
  if (frequency_ == 0.0 || !(samples < 18446744073709551616.0)) {
    period_ = 0;
  } else {
    period_ = samples < 1.0 ? 1 : static_cast<std::uint64_t>(samples);
  }
}

std::int32_t ImpulseTrainAnalogSampleGenerator::shape(std::uint64_t n) const {
  if (period_ == 0 || n % period_ != 0) return 0;
  return detail::round32(amplitude_ * scaling_);
}

void ImpulseTrainAnalogSampleGenerator::shapeRun(std::uint64_t first, std::uint64_t stride, std::size_t count,
                                                 std::int32_t* out) const {
  std::fill(out, out + count, 0);
  if (period_ == 0 || count == 0) return;
  const std::int32_t peak = detail::round32(amplitude_ * scaling_);
  // The position within the period, carried from sample to sample.
  std::uint64_t phase = first % period_;
  const std::uint64_t advance = stride % period_;
  if (advance == 1) {
    // Every period-th sample from the first impulse of the run on.
    for (std::uint64_t i = phase == 0 ? 0 : period_ - phase; i < count; i += period_) {
      out[i] = peak;
      if (count - i <= period_) break;  // and no step past 2^64
    }
    return;
  }
  for (std::size_t i = 0; i < count; ++i) {
    if (phase == 0) out[i] = peak;
    phase = phase >= period_ - advance ? phase - (period_ - advance) : phase + advance;
  }
}

TimeSteppedAnalogSampleGenerator::TimeSteppedAnalogSampleGenerator(const acq_common::ScanEntries& entries,
                                                                   IfDataGeneratorTimeBase& timeBase)
    : PeriodicAnalogSampleGenerator(entries, timeBase) {
  frequencyChanged();
}

void TimeSteppedAnalogSampleGenerator::frequencyChanged() { timeStep_ = secondsPerSample(timeBase().sampleRate()); }

SawtoothAnalogSampleGenerator::SawtoothAnalogSampleGenerator(const acq_common::ScanEntries& entries,
                                                             IfDataGeneratorTimeBase& timeBase)
    : TimeSteppedAnalogSampleGenerator(entries, timeBase) {}

std::int32_t SawtoothAnalogSampleGenerator::shape(std::uint64_t n) const {
  return detail::sawtoothFormula(n, timeStep_, frequency_, amplitude_, scaling_);
}

void SawtoothAnalogSampleGenerator::shapeRun(std::uint64_t first, std::uint64_t stride, std::size_t count,
                                             std::int32_t* out) const {
  detail::sawtoothValues(detail::SampleRun{first, stride, count}, timeStep_, frequency_, amplitude_, scaling_, out);
}

TriangularAnalogSampleGenerator::TriangularAnalogSampleGenerator(const acq_common::ScanEntries& entries,
                                                                 IfDataGeneratorTimeBase& timeBase)
    : TimeSteppedAnalogSampleGenerator(entries, timeBase) {}

std::int32_t TriangularAnalogSampleGenerator::shape(std::uint64_t n) const {
  return detail::triangleFormula(n, timeStep_, frequency_, amplitude_, scaling_);
}

void TriangularAnalogSampleGenerator::shapeRun(std::uint64_t first, std::uint64_t stride, std::size_t count,
                                               std::int32_t* out) const {
  detail::triangleValues(detail::SampleRun{first, stride, count}, timeStep_, frequency_, amplitude_, scaling_, out);
}

// ---------------------------------------------------------------------------
// Constant

ConstantSignalAnalogSampleGenerator::ConstantSignalAnalogSampleGenerator(const acq_common::ScanEntries& entries,
                                                                         IfDataGeneratorTimeBase& timeBase)
    : entries_(entries),
      timeBase_(&timeBase),
      writeMask_(familyWriteMask(firstBitSize(entries))),
      amplitude_(fullAmplitude(firstBitSize(entries))),
      layout_(std::make_unique<detail::EntryLayout>(entries)) {}

ConstantSignalAnalogSampleGenerator::~ConstantSignalAnalogSampleGenerator() = default;

bool ConstantSignalAnalogSampleGenerator::writesSeamlessly() const {
  return typeid(*this) == typeid(ConstantSignalAnalogSampleGenerator);
}

void ConstantSignalAnalogSampleGenerator::generate(MeasurementBuffer& ring, std::uint64_t scans) {
  detail::writeFirstEntryColumn(ring, *layout_, scans, writeMask_, detail::round32(amplitude_ * value_));
}

bool ConstantSignalAnalogSampleGenerator::valueColumns(std::vector<ScanValueColumn>& columns) const {
  const detail::EntryLayout& layout = *layout_;
  if (!writesSeamlessly() || layout.size() == 0) return false;
  columns.push_back(ScanValueColumn{layout.byteOffset[0], layout.byteCount[0], writeMask_});
  return true;
}

void ConstantSignalAnalogSampleGenerator::columnValues(std::uint64_t scans, std::int32_t* const* out) {
  // Four values to a store: out[0] holds kScanValueRun values, a multiple of four.
  const auto count = static_cast<std::size_t>(std::min<std::uint64_t>(scans, kScanValueRun));
  const std::int32_t value = detail::round32(amplitude_ * value_);
  const std::int32_t four[4] = {value, value, value, value};
  for (std::size_t i = 0; i < count; i += 4) std::memcpy(out[0] + i, four, sizeof four);
}

bool ConstantSignalAnalogSampleGenerator::hasParameter(const std::string& key) const {
  return keyEquals(key, "SIGNAL_AMPLITUDE") || keyEquals(key, "SIGNAL_VALUE");
}

std::string ConstantSignalAnalogSampleGenerator::getParameter(const std::string& key) const {
  if (keyEquals(key, "SIGNAL_AMPLITUDE")) return formatWhole(amplitude_);
  if (keyEquals(key, "SIGNAL_VALUE")) return formatReal(value_);
  return {};
}

bool ConstantSignalAnalogSampleGenerator::setParameter(const std::string& key, const std::string& value) {
  try {
    if (keyEquals(key, "SIGNAL_AMPLITUDE")) {
      amplitude_ = parseInt32(value);
    } else if (keyEquals(key, "SIGNAL_VALUE")) {
      value_ = parseReal(value);
    } else {
      throw Refused("Invalid parameter key " + key);
    }
    return true;
  } catch (const std::invalid_argument&) {
    return false;
  }
}

// ---------------------------------------------------------------------------
// Two 16-bit sines

Dual16bAnalogSampleGenerator::Dual16bAnalogSampleGenerator(const acq_common::ScanEntries& entries,
                                                           IfDataGeneratorTimeBase& timeBase)
    : entries_(entries), timeBase_(&timeBase), layout_(std::make_unique<detail::EntryLayout>(entries)) {}

Dual16bAnalogSampleGenerator::~Dual16bAnalogSampleGenerator() = default;

void Dual16bAnalogSampleGenerator::reset() {
  radPerUs0_ = 0.0;
  radPerUs1_ = 0.0;
}

void Dual16bAnalogSampleGenerator::generate(MeasurementBuffer& ring, std::uint64_t scans) {
  const std::uint32_t rate = timeBase_->sampleRate();
  const double usPerScan = rate == 0 ? 0.0 : 1000000.0 / rate;
  const auto last = static_cast<double>(timeBase_->lastScanTimeUs());
  const std::uint64_t start = timeBase_->startTimeUs();
  detail::forEachScan(ring, *layout_, scans, [&](const detail::RingView& view, std::uint64_t offset, std::uint64_t k) {
    const double at = usPerScan * static_cast<double>(k) + last;
    const std::uint64_t t = at < 18446744073709551616.0 ? static_cast<std::uint64_t>(at) : ~std::uint64_t{0};
    const auto sinceStart = static_cast<double>(static_cast<std::int64_t>(t - start));
    const std::int32_t a = detail::truncate32(std::sin(sinceStart * radPerUs0_) * 2147483647.0 * scaling_);
    const std::int32_t b = detail::truncate32(std::sin(sinceStart * radPerUs1_) * 2147483647.0 * scaling_);
    const std::uint32_t word = (static_cast<std::uint32_t>(b) & 0xFFFF0000u) | (static_cast<std::uint32_t>(a) >> 16);
    view.store(offset, word, 4);
  });
}

bool Dual16bAnalogSampleGenerator::hasParameter(const std::string& key) const {
  return keyEquals(key, "SET_RAD_PER_US_0") || keyEquals(key, "SET_RAD_PER_US_1") || keyEquals(key, "SCALING_FACTOR");
}

std::string Dual16bAnalogSampleGenerator::getParameter(const std::string& key) const {
  if (keyEquals(key, "SET_RAD_PER_US_0")) return formatReal(radPerUs0_);
  if (keyEquals(key, "SET_RAD_PER_US_1")) return formatReal(radPerUs1_);
  if (keyEquals(key, "SCALING_FACTOR")) return formatReal(scaling_);
  return {};
}

bool Dual16bAnalogSampleGenerator::setParameter(const std::string& key, const std::string& value) {
  if (keyEquals(key, "SET_RAD_PER_US_0")) {
    radPerUs0_ = parseReal(value);
  } else if (keyEquals(key, "SET_RAD_PER_US_1")) {
    radPerUs1_ = parseReal(value);
  } else if (keyEquals(key, "SCALING_FACTOR")) {
    scaling_ = parseReal(value);
  } else {
    return false;
  }
  return true;
}

}  // namespace acq_sim
