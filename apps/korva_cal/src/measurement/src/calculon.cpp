// The block evaluators' arithmetic.
#include "calculon.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "meas_details.h"
#include "meas_results.h"

namespace korva_cal {
namespace {

// Stands for a result that cannot be computed, such as an RMS over no values; generalOrNoResult()
// answers it with the no-result text.
constexpr double kQuietNaN = std::numeric_limits<double>::quiet_NaN();
// The phase is scaled with exactly this value of pi, as the calibrator's
// reference answers are.
constexpr double kPi = 3.14159265;

// Welford's running mean and sum of squared deviations.
struct Running {
  double mean = 0;
  double squares = 0;
  std::size_t count = 0;
  void add(double x) {
    ++count;
    const double next = mean + (x - mean) / static_cast<double>(count);
    // One factor uses the new mean and the other the old one, so mean may only be overwritten
    // afterwards. For 1 then 3 the mean goes from 1 to 2 and squares ends at (3 - 2) * (3 - 1) =
    // 2.
    squares += (x - next) * (x - mean);
    mean = next;
  }
  // Divides by count, not by count - 1: the values 1 and 3 give sqrt(2 / 2) = 1.
  double deviation() const { return count ? std::sqrt(squares / static_cast<double>(count)) : kQuietNaN; }
};

// The bits of a group word: truncated to 64 bits, cut to the low 32.
std::uint32_t wordOf(double value) {
  // NaN fails both comparisons and gives 0 as well; converting such a value to an integer would be
  // undefined. In range, -1 becomes 0xFFFFFFFF and 4294967297 becomes 1.
  if (!(value > -9223372036854775808.0 && value < 9223372036854775808.0)) return 0;
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(static_cast<std::int64_t>(value)));
}

bool listed(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

}  // namespace

// Reads from the first digit to the end of the name: "AI12" gives 12, while "AI1x" gives -1 and is
// malformed.
ChannelIndex channelIndexOf(const std::string& name) {
  const std::size_t first = name.find_first_of("0123456789");
  if (first == std::string::npos) return {};
  std::int64_t value = 0;
  for (std::size_t i = first; i < name.size(); ++i) {
    const char c = name[i];
    if (c < '0' || c > '9') return {-1, true};
    value = value * 10 + (c - '0');
    // Tested after each digit, so the 64-bit value cannot overflow however long the name is.
    if (value > std::numeric_limits<std::int32_t>::max()) return {-1, true};
  }
  return {static_cast<int>(value), false};
}

void CalculonMinMax::evaluate(std::span<const double> values) {
  // Starting from the first value keeps a block of 5 to 7 from reporting a minimum of 0; an empty
  // block reports 0 for both.
  double low = values.empty() ? 0 : values.front();
  double high = low;
  for (double x : values) {
    if (x < low) low = x;
    if (x > high) high = x;
  }
  auto access = results().access();
  ChannelResults& r = access.channelResults(name());
  r.MIN = low;
  r.MAX = high;
}

void CalculonAvgRms::evaluate(std::span<const double> values) {
  Running running;
  double sum = 0;
  for (double x : values) {
    running.add(x);
    sum += x;
  }
  const double n = static_cast<double>(values.size());
  auto access = results().access();
  ChannelResults& r = access.channelResults(name());
  r.AVG2 = values.empty() ? kQuietNaN : sum / n;
  r.AVG = running.mean;
  // The mean square is the variance plus the squared mean: 1 and 3 give sqrt(2 / 2 + 2 * 2) =
  // sqrt(5).
  r.RMS = values.empty() ? kQuietNaN : std::sqrt(running.squares / n + running.mean * running.mean);
  r.ACRMS = running.deviation();
}

// The angle comes from the correlation with the reference channel, its sign from the reference's
// slope. AVG and ACRMS must already be in the records, and until a reference has been stored the
// other channels leave PHASE unchanged.
void CalculonPhase::evaluate(std::span<const double> values) {
  if (values.empty()) return;
  const std::size_t n = values.size();
  auto access = results().access();
  ChannelResults& r = access.channelResults(name());
  std::vector<double>& ac = access.referenceAc();
  std::vector<double>& derivative = access.referenceDerivative();
  if (name() == access.referenceChannel()) {
    ac.resize(n);
    derivative.assign(n, 0.0);
    for (std::size_t i = 0; i < n; ++i) ac[i] = values[i] - r.AVG;
    // Only the sign of the later sum counts, so the difference is not halved; the two end points
    // lack a neighbour and stay 0.
    for (std::size_t i = 1; i + 1 < n; ++i) derivative[i] = values[i + 1] - values[i - 1];
    r.PHASE = 0;
    return;
  }
  if (ac.empty() || derivative.empty()) return;
  const double referenceAcRms = access.channelResults(access.referenceChannel()).ACRMS;
  double correlation = 0;
  for (std::size_t i = 0; i < std::min(n, ac.size()); ++i) correlation += ac[i] * values[i];
  // An ACRMS of 0 makes this NaN or infinite, and PHASE then ends as NaN.
  double c = correlation / static_cast<double>(n) / (referenceAcRms * r.ACRMS);
  // Rounding can carry c just past +-1, where arccos has no value.
  if (!(c > -1 && c < 1) && !std::isnan(c)) c = std::trunc(c);
  double phase = std::acos(c) / kPi * 180;
  double slope = 0;
  for (std::size_t i = 0; i < std::min(n, derivative.size()); ++i) slope += derivative[i] * values[i];
  // arccos yields only 0 to 180 degrees. With a sine as reference, a cosine leads, sums to a
  // positive slope and keeps +90.
  if (slope < 0) phase = -phase;
  r.PHASE = phase;
}

void CalculonSpecialSamples::evaluate(std::span<const double> values) {
  const MeasDetails& details = *details_;
  const std::size_t a = values.size();
  const std::size_t last = a - 1;
  // The newest block of blockSize scans; a block size changed since the
  // values were read cannot reach before them.
  const std::size_t block = details.blockSize > 0 ? std::min(a, static_cast<std::size_t>(details.blockSize)) : a;
  const std::size_t start = a - block;

  auto access = results().access();
  ChannelResults& r = access.channelResults(name());
  if (details.filterPoints >= 2) {
    // More points than scans (plus the clamped last) would only repeat x[start].
    const std::size_t points = std::min(static_cast<std::size_t>(details.filterPoints), block + 1);
    // With a block of 100 and 5 points the step is 25; the offsets are 0, 25, 50, 75 and 100, the
    // last clamped to 99.
    const std::size_t step = block / (points - 1);
    r.samples.clear();
    for (std::size_t k = 0; k < points; ++k) r.samples.push_back(values[std::min(last, start + k * step)]);
  }
  r.ACT = values[last];
  r.DIFF1_actual = values[start];
  r.DIFF2_actual = values[last];
  // Taken once per name: later evaluations keep these two while the name stays in firstTaken.
  if (!listed(details_->firstTaken, name())) {
    r.DIFF1_first = values[start];
    r.DIFF2_first = values[last];
    details_->firstTaken.push_back(name());
  }
  if (details.blockSize > 0 && !listed(details.triggered, name())) {
    std::size_t i = 0;
    while (i < block && !(values[start + i] < details.filterTrigger)) ++i;
    // A value below the trigger counts only in the first half of the block: of 10 scans, offsets 0
    // to 4. Otherwise the name stays unlisted and the next evaluation searches again.
    if (i < block && i < block / 2) {
      r.DIFF1_trigger = values[start + i];
      r.DIFF2_trigger = values[last];
      r.DIFF_length = static_cast<std::uint32_t>(a - i - 1);
      details_->triggered.push_back(name());
    }
  }
}

void CalculonCNT::evaluate(std::span<const double> values) {
  auto access = results().access();
  ChannelResults& r = access.channelResults(name());
  r.ACT = values.back();
  r.DIFF1_actual = values.front();
  r.DIFF2_actual = values.back();
}

CalculonDI::CalculonDI(std::string name, std::shared_ptr<MeasResults> results, int width, const MeasLog& log)
    : Calculon(std::move(name), std::move(results)), width_(width) {
  const ChannelIndex index = channelIndexOf(this->name());
  if (index.malformed)
    log("WARNING: digital group " + this->name() + " has no whole number after its first digit; its bits go to DI" +
        std::to_string(-width) + " to DI-1");
  groupIndex_ = index.value;
}

void CalculonDI::evaluate(std::span<const double> values) {
  std::vector<Running> bits(static_cast<std::size_t>(std::max(width_, 0)));
  for (double x : values) {
    const std::uint32_t word = wordOf(x);
    // Shifting a 32-bit word by 32 or more is undefined, so wider groups get 0 for those bits. The
    // mean is the share of scans with the bit set.
    for (std::size_t b = 0; b < bits.size(); ++b) bits[b].add(b < 32 ? static_cast<double>((word >> b) & 1u) : 0.0);
  }
  auto access = results().access();
  access.channelResults(name()).ACT = values.back();
  for (std::size_t b = 0; b < bits.size(); ++b) {
    // With a width of 8, bit 3 of group 1 is DI11; a malformed group's index of -1 gives DI-8 to
    // DI-1.
    const std::int64_t number = static_cast<std::int64_t>(b) + static_cast<std::int64_t>(width_) * groupIndex_;
    ChannelResults& r = access.channelResults("DI" + std::to_string(number));
    r.AVG = bits[b].mean;
    r.ACRMS = bits[b].deviation();
  }
}

}  // namespace korva_cal
