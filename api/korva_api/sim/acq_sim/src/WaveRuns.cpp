// The wave kernels: the formulas of the sine, sawtooth and triangle
// generators over runs of samples, four lanes at a time.
#include "WaveRuns.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "RingAccess.h"

namespace acq_sim::detail {

namespace {

// Sample indices up to 2^53 are exact doubles, and so are the sums that step
// from one to the next.
constexpr double kWaveExactIndexLimit = 9007199254740992.0;
// Values that convert to 32 bits without saturating, with room to spare.
constexpr double kWaveUnsaturated = 2147483000.0;

// Up to the last index of the last group of four lanes.
bool runIndicesExact(const SampleRun& run) {
  if (run.count == 0) return true;
  const unsigned __int128 last = static_cast<unsigned __int128>(run.stride) * (run.count + 3) + run.first;
  return last < static_cast<unsigned __int128>(kWaveExactIndexLimit);
}

bool redoWholeRun(const SampleRun& run, std::int32_t* redo) {
  for (std::size_t i = 0; i < run.count; ++i) redo[i] = 1;
  return run.count != 0;
}

// Four samples at a time, in the compiler's generic vectors: with a plain
// x86-64 target they become pairs of SSE2 operations, in the AVX2 builds of
// the kernels single ones. The file is built without contraction into fused
// multiply-adds, so that each operation rounds as the formulas' do.
using Lanes = double __attribute__((vector_size(32)));
using LaneMask = std::int64_t __attribute__((vector_size(32)));
using LaneInts = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t kWaveLanes = 4;
// Every helper that takes or gives vectors is inlined into the kernels, also
// in unoptimised builds: a call would pass them by the default target's
// convention into an AVX2 clone, or the other way round.
#define KORVA_LANES_INLINE inline __attribute__((always_inline))

KORVA_LANES_INLINE Lanes lanesOf(double v) { return Lanes{v, v, v, v}; }
// Towards zero, for lanes within the 32-bit range.
KORVA_LANES_INLINE Lanes lanesTruncated(Lanes v) {
  return __builtin_convertvector(__builtin_convertvector(v, LaneInts), Lanes);
}
KORVA_LANES_INLINE Lanes lanesMagnitude(Lanes v) { return v < 0.0 ? -v : v; }
// The sample indices of four lanes, from the run's first on, stepping by
// four indices; exact as doubles (see runIndicesExact).
struct LaneIndices {
  Lanes next;
  Lanes advance;
  KORVA_LANES_INLINE explicit LaneIndices(const SampleRun& run)
      : next(lanesOf(static_cast<double>(run.first)) + Lanes{0.0, 1.0, 2.0, 3.0} * static_cast<double>(run.stride)),
        advance(lanesOf(static_cast<double>(run.stride) * kWaveLanes)) {}
  KORVA_LANES_INLINE Lanes take() {
    const Lanes n = next;
    next += advance;
    return n;
  }
};

// Stores four results and their marks; gathers whether any is marked.
KORVA_LANES_INLINE void storeLanes(std::int32_t* out, std::int32_t* redo, std::size_t i, LaneInts values,
                                   LaneMask settled, LaneMask& unsettledSeen) {
  const LaneInts unsettled = __builtin_convertvector(settled == 0, LaneInts);
  const LaneInts kept = values & ~unsettled;
  std::memcpy(out + i, &kept, sizeof kept);
  std::memcpy(redo + i, &unsettled, sizeof unsettled);
  unsettledSeen |= settled == 0;
}
KORVA_LANES_INLINE bool anyLane(LaneMask mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }
KORVA_LANES_INLINE bool anyLane(LaneInts mask) { return (mask[0] | mask[1] | mask[2] | mask[3]) != 0; }
KORVA_LANES_INLINE LaneInts lanesToInts(Lanes v) { return __builtin_convertvector(v, LaneInts); }

// sin(x) for 0 <= x < kSineArgumentLimit with an absolute error below 1e-15:
// x = k 2pi/256 + t with |t| <= pi/256, the step 2pi/256 subtracted in three
// parts of which the first two multiply k exactly; then sin x =
// sin(k 2pi/256) cos t + cos(k 2pi/256) sin t from a table of the 256 points
// and the Taylor polynomials of sin t and cos t - 1 to degree 5 and 6 (their
// remainders stay below 1e-17 on that interval).
constexpr double kSineArgumentLimit = 268435456.0;  // 2^28: k stays below 2^34
constexpr std::size_t kSineTablePoints = 256;
constexpr double kPointsPerRadian = 40.74366543152521;  // 256 / 2pi
constexpr double kPointStep1 = 0.0245436429977417;      // 2pi / 256 to 19 significant bits
constexpr double kPointStep2 = 4.960838850820437e-08;   // the next 19 bits
constexpr double kPointStep3 = 4.005225236866436e-14;   // the rest
// Adding 1.5 * 2^52 rounds to a whole number, which then stands in the low
// bits of the sum's mantissa.
constexpr double kRoundingShift = 6755399441055744.0;

struct SineTable {
  double sine[kSineTablePoints];
  double cosine[kSineTablePoints];
  SineTable() {
    // In extended precision, so that each entry is the point's sine and
    // cosine correctly rounded or nearly so.
    const long double pi = 3.141592653589793238462643383279502884L;
    for (std::size_t j = 0; j < kSineTablePoints; ++j) {
      const long double angle = 2.0L * pi * static_cast<long double>(j) / kSineTablePoints;
      sine[j] = static_cast<double>(std::sin(angle));
      cosine[j] = static_cast<double>(std::cos(angle));
    }
  }
};

const SineTable& sineTable() {
  static const SineTable table;
  return table;
}

KORVA_LANES_INLINE Lanes reducedSine(Lanes x, const SineTable& table) {
  const Lanes shifted = x * kPointsPerRadian + kRoundingShift;
  const Lanes k = shifted - kRoundingShift;
  LaneMask point;
  std::memcpy(&point, &shifted, sizeof point);
  point &= static_cast<std::int64_t>(kSineTablePoints - 1);
  const Lanes t = ((x - k * kPointStep1) - k * kPointStep2) - k * kPointStep3;
  const Lanes t2 = t * t;
  const Lanes sinT = t + t * t2 * (-1.0 / 6 + t2 * (1.0 / 120));
  const Lanes cosTLessOne = t2 * (-0.5 + t2 * (1.0 / 24 + t2 * (-1.0 / 720)));
  Lanes sinK, cosK;
  for (std::size_t l = 0; l < kWaveLanes; ++l) {
    sinK[l] = table.sine[point[l]];
    cosK[l] = table.cosine[point[l]];
  }
  return sinK + (sinK * cosTLessOne + cosK * sinT);
}

// The error bound of reducedSine as used below, with a wide margin over both
// its own error and that of the library's sin (under one unit in the last
// place).
constexpr double kSineErrorBound = 2.842170943040401e-14;  // 2^-45

// w truncated towards zero, and whether every value within eps of w
// truncates to the same whole number, far from saturation: truncation is
// monotonic, so the ends of the interval decide. eps is far above the
// roundings of w - eps and w + eps.
KORVA_LANES_INLINE LaneMask truncationSettled(Lanes w, double eps, LaneInts& whole) {
  const LaneMask fits = lanesMagnitude(w) < kWaveUnsaturated;
  const Lanes inside = fits ? w : lanesOf(0.0);
  whole = lanesToInts(inside - eps);
  const LaneInts upper = lanesToInts(inside + eps);
  return fits & __builtin_convertvector(whole == upper, LaneMask);
}

// Rounding half away from zero, when no value within eps of w lies on a
// half: then w's floor and its fraction decide. eps < 0.25.
KORVA_LANES_INLINE LaneMask roundingSettled(Lanes w, Lanes eps, Lanes& rounded) {
  const LaneMask fits = lanesMagnitude(w) < kWaveUnsaturated;
  Lanes whole = lanesTruncated(fits ? w : lanesOf(0.0));
  whole = whole > w ? whole - 1.0 : whole;  // floor
  const Lanes fraction = w - whole;
  rounded = fraction > 0.5 ? whole + 1.0 : whole;
  return fits & (lanesMagnitude(fraction - 0.5) > eps);
}

}  // namespace

#if defined(__x86_64__)
bool processorHasAvx2() {
  static const bool avx2 = __builtin_cpu_supports("avx2") != 0;
  return avx2;
}
#else
bool processorHasAvx2() { return false; }
#endif

std::int32_t sineFormula(std::uint64_t n, double step, std::int32_t amplitude, double scaling) {
  return truncate32(std::sin(static_cast<double>(n) * step) * amplitude * scaling);
}

std::int32_t sawtoothFormula(std::uint64_t n, double timeStep, double frequency, std::int32_t amplitude,
                             double scaling) {
  const double x = static_cast<double>(n) * timeStep * frequency;
  return round32((x - std::floor(x + 0.5)) * 2.0 * amplitude * scaling);
}

std::int32_t triangleFormula(std::uint64_t n, double timeStep, double frequency, std::int32_t amplitude,
                             double scaling) {
  // An infinite period: the wave never leaves its starting level.
  if (frequency == 0.0) return round32(amplitude * scaling);
  const double t = static_cast<double>(n) * timeStep;
  const double period = 1.0 / frequency;
  return round32((std::abs(std::fmod(t, period) - period / 2) - period / 4) *
                 (static_cast<double>(amplitude) * 4.0 * frequency) * scaling);
}

namespace {

// Each kernel's body is built twice: for the plain target and for AVX2,
// which the processor is asked for once. (Picked at run time by a plain
// test rather than by the loader's indirect functions, which run before
// sanitiser runtimes are ready.)
#if defined(__x86_64__)
#define KORVA_AVX2 __attribute__((target("avx2")))
#else
#define KORVA_AVX2
#endif

// The table sine of every sample of the run, for the stretches the angle
// sum below cannot take.
KORVA_LANES_INLINE void sineTableLanes(const SampleRun& run, double step, double a, double scaling, double eps,
                                       std::int32_t* out, std::int32_t* redo, LaneMask& unsettled) {
  const SineTable& table = sineTable();
  LaneIndices indices(run);
  for (std::size_t i = 0; i < run.count; i += kWaveLanes) {
    const Lanes x = indices.take() * step;
    const LaneMask inRange = x < kSineArgumentLimit;
    const Lanes w = reducedSine(inRange ? x : lanesOf(0.0), table) * a * scaling;
    LaneInts whole;
    const LaneMask settled = inRange & truncationSettled(w, eps, whole);
    storeLanes(out, redo, i, whole, settled, unsettled);
  }
}

// The values of the anchored stretch h of a run (see sineBody), from the
// run's first argument a and its sine and cosine, truncated; returns
// whether any of them is in doubt (some value within eps truncates
// otherwise). With Marks those are marked in redo (their values left 0);
// without nothing is marked, and the caller asks again with Marks for a
// stretch with any in doubt, which is seldom.
template <bool Marks>
KORVA_LANES_INLINE bool anchoredStretch(const SampleRun& stretch, const SineSteps& steps, std::size_t h, double first,
                                        double sinFirst, double cosFirst, double gain, double eps, std::int32_t* out,
                                        std::int32_t* redo) {
  const double step = steps.step;
  const double b = static_cast<double>(stretch.first) * step;
  const double eb = (b - first) - steps.coarseAngle[h];
  const double sinAnchor = sinFirst * steps.coarseCos[h] + cosFirst * steps.coarseSin[h];
  const double cosAnchor = cosFirst * steps.coarseCos[h] - sinFirst * steps.coarseSin[h];
  const Lanes sinB = lanesOf((sinAnchor + cosAnchor * eb) * gain);
  const Lanes cosB = lanesOf((cosAnchor - sinAnchor * eb) * gain);
  const Lanes base = lanesOf(b);
  LaneInts unsureSeen{};
  LaneIndices indices(stretch);
  for (std::size_t l = 0; l < stretch.count; l += kWaveLanes) {
    Lanes d, sinD, cosD;
    std::memcpy(&d, steps.fineAngle + l, sizeof d);
    std::memcpy(&sinD, steps.fineSin + l, sizeof sinD);
    std::memcpy(&cosD, steps.fineCos + l, sizeof cosD);
    const Lanes e = (indices.take() * step - base) - d;
    const Lanes w = (sinB * cosD + cosB * sinD) + (cosB * cosD - sinB * sinD) * e;
    // |w| stays below |A s| (1 + 1e-13), clear of saturation (see
    // unsaturated): truncation is monotonic, so the ends of w +- eps
    // decide.
    const LaneInts whole = lanesToInts(w - eps);
    const LaneInts unsure = whole != lanesToInts(w + eps);
    if constexpr (Marks) {
      const LaneInts kept = whole & ~unsure;
      std::memcpy(out + l, &kept, sizeof kept);
      std::memcpy(redo + l, &unsure, sizeof unsure);
    } else {
      std::memcpy(out + l, &whole, sizeof whole);
    }
    unsureSeen |= unsure;
  }
  return anyLane(unsureSeen);
}

// Each stretch of kSineFine samples from n = m on, with the argument
// b = fl(m step) there: x = fl(n step) is b + d + e, with d the step's
// angle from SineSteps and e the roundings of the three products, whose
// difference it is (at most 1.5 units in the last place of x). Where
// b <= x <= 2b, x - b is exact, and so is e = (x - b) - d up to a rounding
// of e's own size; then
//   sin x = sin(b + d) cos e + cos(b + d) sin e
//         = sin b cos d + cos b sin d + (cos b cos d - sin b sin d) e
// leaving out e^2/2 and less. sin b and cos b come the same way from the
// run's first argument a (b - a exact where a <= b <= 2a, or a = 0), whose
// sine and cosine the library gives. Below 2^28 radians e stays under
// 2^-24, and the whole error (the library's sines of a and of the steps,
// the roundings of the sums and products, the terms left out) under
// 1e-14: within the table sine's bound. The first stretches of an
// acquisition, where b < x/2, take the table sine.
KORVA_LANES_INLINE bool sineBody(const SampleRun& run, const SineSteps& steps, std::int32_t amplitude, double scaling,
                                 std::int32_t* out, std::int32_t* redo) {
  const double a = amplitude;
  const double step = steps.step;
  // The computed value differs from the formula's by the sine's error times
  // |A s| and by the two roundings on either side.
  const double eps = std::abs(a * scaling) * (kSineErrorBound + 4.0 * 1.1102230246251565e-16);
  if (!runIndicesExact(run) || !steps.made || steps.stride != run.stride || !(step >= 0.0) || !std::isfinite(step) ||
      !(eps < 0.25) || run.count > kSineFine * kSineCoarse) {
    return redoWholeRun(run, redo);
  }
  const double gain = a * scaling;
  // Values that cannot reach the 32-bit range's ends, with room for the
  // error; others take the table sine, which tests each value.
  const bool unsaturated = std::abs(gain) * (1.0 + 1e-12) + 1.0 < kWaveUnsaturated;
  const double first = static_cast<double>(run.first) * step;
  const double sinFirst = std::sin(first);
  const double cosFirst = std::cos(first);
  LaneMask unsettled{};
  // Stretches by their bit: those the angle sum takes, and those of them
  // with a value it leaves in doubt.
  std::uint32_t anchoredStretches = 0, unsureStretches = 0;
  for (std::size_t h = 0, i = 0; i < run.count; ++h, i += kSineFine) {
    const std::size_t length = std::min(kSineFine, run.count - i);
    const SampleRun stretch{run.index(i), run.stride, length};
    const double b = static_cast<double>(stretch.first) * step;
    // The last lane computed: the stretch rounded up to whole lanes.
    const double last =
        static_cast<double>(stretch.index((length + kWaveLanes - 1) / kWaveLanes * kWaveLanes - 1)) * step;
    const bool anchored =
        unsaturated && (first == 0.0 || b <= 2.0 * first) && (b == 0.0 || last <= 2.0 * b) && last < kSineArgumentLimit;
    if (!anchored) {
      sineTableLanes(stretch, step, a, scaling, eps, out + i, redo + i, unsettled);
      continue;
    }
    anchoredStretches |= 1u << h;
    if (anchoredStretch<false>(stretch, steps, h, first, sinFirst, cosFirst, gain, eps, out + i, redo + i)) {
      unsureStretches |= 1u << h;
    }
  }
  if (!anyLane(unsettled) && unsureStretches == 0) return false;
  // Marks for every sample: the table sine's stretches have theirs, the
  // anchored ones get theirs now, computed again where some are unsure.
  for (std::size_t h = 0, i = 0; i < run.count; ++h, i += kSineFine) {
    if ((anchoredStretches >> h & 1u) == 0) continue;
    const std::size_t length = std::min(kSineFine, run.count - i);
    if ((unsureStretches >> h & 1u) != 0) {
      const SampleRun stretch{run.index(i), run.stride, length};
      anchoredStretch<true>(stretch, steps, h, first, sinFirst, cosFirst, gain, eps, out + i, redo + i);
    } else {
      const LaneInts none{};
      for (std::size_t l = 0; l < length; l += kWaveLanes) std::memcpy(redo + i + l, &none, sizeof none);
    }
  }
  return true;
}

// Rounding half away from zero, for lanes clear of 2^31: w plus the double
// just below 1/2 with w's sign, truncated. The sum reaches the next whole
// number away from zero exactly when w's fraction is a half or more
// (below 1 the sum's spacing is at most 2^-53, above it a fraction under a
// half lies at least one spacing of w below it, and the sum's nearest
// double to a whole number within 2^-54 is that number).
KORVA_LANES_INLINE LaneInts lanesRounded(Lanes w) {
  const Lanes justBelowHalf = lanesOf(0.49999999999999994);
  LaneMask bits, half;
  std::memcpy(&bits, &w, sizeof bits);
  std::memcpy(&half, &justBelowHalf, sizeof half);
  half |= bits & std::numeric_limits<std::int64_t>::min();
  Lanes signedHalf;
  std::memcpy(&signedHalf, &half, sizeof signedHalf);
  return lanesToInts(w + signedHalf);
}

// The mark-free stores of a kernel that settles every lane.
KORVA_LANES_INLINE void storeSettled(std::int32_t* out, std::int32_t* redo, std::size_t i, LaneInts values) {
  const LaneInts none{};
  std::memcpy(out + i, &values, sizeof values);
  std::memcpy(redo + i, &none, sizeof none);
}

// Whether every value of a wave whose magnitude stays within |gain| (up to
// a few roundings) converts to 32 bits without saturating.
bool gainUnsaturated(double gain) { return std::abs(gain) * (1.0 + 1e-12) + 1.0 < kWaveUnsaturated; }

// The index of the last lane a kernel computes for the run.
std::uint64_t lastLaneIndex(const SampleRun& run) {
  return run.index((run.count + kWaveLanes - 1) / kWaveLanes * kWaveLanes - 1);
}

// The sawtooth over a run where x + 0.5 passes at most one whole number
// k0 + 1: floor(x + 0.5) is k0 below it and k0 + 1 from it on (x grows with
// n), and the formula's other operations are taken as they stand. False
// (nothing written) for runs that do not qualify.
KORVA_LANES_INLINE bool steadySawtooth(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude,
                                       double scaling, std::int32_t* out, std::int32_t* redo) {
  const double a = amplitude;
  if (run.count == 0 || !(timeStep >= 0.0) || !(frequency >= 0.0) || !gainUnsaturated(a * scaling)) return false;
  const double below = std::floor(static_cast<double>(run.first) * timeStep * frequency + 0.5);
  const double lastHalf = static_cast<double>(lastLaneIndex(run)) * timeStep * frequency + 0.5;
  if (!(std::abs(below) < kWaveExactIndexLimit / 4) || !(lastHalf < below + 2.0)) return false;
  const Lanes floorBelow = lanesOf(below);
  const Lanes next = lanesOf(below + 1.0);
  const Lanes one = lanesOf(1.0);
  LaneIndices indices(run);
  for (std::size_t i = 0; i < run.count; i += kWaveLanes) {
    const Lanes x = indices.take() * timeStep * frequency;
    const Lanes floorHalf = floorBelow + (x + 0.5 >= next ? one : lanesOf(0.0));
    storeSettled(out, redo, i, lanesRounded((x - floorHalf) * 2.0 * a * scaling));
  }
  return true;
}

// The triangle over a run within one period: fmod(t, period) is the first
// sample's remainder r0 plus t - t0, both exact (t - t0 where t0 <= t <=
// 2 t0, or t0 = 0; the sum because it is the remainder, which a double
// holds), and the formula's other operations are taken as they stand.
// False (nothing written) for runs that do not qualify.
KORVA_LANES_INLINE bool steadyTriangle(const SampleRun& run, double timeStep, double period, double slope,
                                       double scaling, std::int32_t* out, std::int32_t* redo) {
  if (run.count == 0 || !gainUnsaturated(slope * scaling * (period / 4))) return false;
  const double t0 = static_cast<double>(run.first) * timeStep;
  const double last = static_cast<double>(lastLaneIndex(run)) * timeStep;
  const double r0 = std::fmod(t0, period);
  if (!(t0 == 0.0 || last <= 2.0 * t0) || !(r0 + (last - t0) < period)) return false;
  const double half = period / 2;
  const double quarter = period / 4;
  LaneIndices indices(run);
  for (std::size_t i = 0; i < run.count; i += kWaveLanes) {
    const Lanes t = indices.take() * timeStep;
    const Lanes r = r0 + (t - t0);
    storeSettled(out, redo, i, lanesRounded((lanesMagnitude(r - half) - quarter) * slope * scaling));
  }
  return true;
}

KORVA_LANES_INLINE bool sawtoothBody(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude,
                                     double scaling, std::int32_t* out, std::int32_t* redo) {
  if (!runIndicesExact(run)) return redoWholeRun(run, redo);
  if (steadySawtooth(run, timeStep, frequency, amplitude, scaling, out, redo)) return false;
  const double a = amplitude;
  // The formula's own operations; floor and round by way of 32-bit
  // conversions, exact wherever the values stay clear of 2^31.
  LaneIndices indices(run);
  LaneMask unsettled{};
  for (std::size_t i = 0; i < run.count; i += kWaveLanes) {
    const Lanes x = indices.take() * timeStep * frequency;
    const Lanes half = x + 0.5;
    const LaneMask small = lanesMagnitude(half) < kWaveUnsaturated;
    Lanes below = lanesTruncated(small ? half : lanesOf(0.0));
    below = below > half ? below - 1.0 : below;
    const Lanes w = (x - below) * 2.0 * a * scaling;
    const LaneMask fits = small & (lanesMagnitude(w) < kWaveUnsaturated);
    const Lanes whole = lanesTruncated(fits ? w : lanesOf(0.0));
    const Lanes fraction = w - whole;
    const Lanes rounded = fraction >= 0.5 ? whole + 1.0 : (fraction <= -0.5 ? whole - 1.0 : whole);
    storeLanes(out, redo, i, lanesToInts(fits ? rounded : lanesOf(0.0)), fits, unsettled);
  }
  return anyLane(unsettled);
}

KORVA_LANES_INLINE bool triangleBody(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude,
                                     double scaling, std::int32_t* out, std::int32_t* redo) {
  const double period = 1.0 / frequency;
  const double slope = static_cast<double>(amplitude) * 4.0 * frequency;
  const double gain = std::abs(slope * scaling);
  if (!runIndicesExact(run) || frequency == 0.0 || !std::isfinite(period) || !(period > 0.0) || !std::isfinite(gain) ||
      !(timeStep >= 0.0) || !std::isfinite(timeStep)) {
    return redoWholeRun(run, redo);
  }
  if (steadyTriangle(run, timeStep, period, slope, scaling, out, redo)) return false;
  constexpr double kUnit = 2.220446049250313e-16;  // 2^-52
  LaneIndices indices(run);
  LaneMask unsettled{};
  for (std::size_t i = 0; i < run.count; i += kWaveLanes) {
    const Lanes t = indices.take() * timeStep;
    // fmod(t, period) up to a few roundings of t's size: t less a whole
    // number of periods, brought into [0, period).
    const Lanes cycles = t * frequency;
    const LaneMask small = cycles < kWaveUnsaturated;
    Lanes r = t - lanesTruncated(small ? cycles : lanesOf(0.0)) * period;
    r = r < 0.0 ? r + period : r;
    r = r >= period ? r - period : r;
    const Lanes w = (lanesMagnitude(r - period / 2) - period / 4) * slope * scaling;
    // The triangle is continuous across the period's end, so an error of the
    // remainder moves the shape by at most twice that error; doubled again
    // for margin, with the roundings of the shape and the products.
    const Lanes eps = (4.0 * t + 16.0 * period) * kUnit * gain + lanesMagnitude(w) * 4.0 * kUnit;
    Lanes rounded{};
    const LaneMask settled = small & (eps < 0.25) & roundingSettled(w, eps, rounded);
    storeLanes(out, redo, i, lanesToInts(settled ? rounded : lanesOf(0.0)), settled, unsettled);
  }
  return anyLane(unsettled);
}

KORVA_AVX2 bool sineRunAvx2(const SampleRun& run, const SineSteps& steps, std::int32_t amplitude, double scaling,
                            std::int32_t* out, std::int32_t* redo) {
  return sineBody(run, steps, amplitude, scaling, out, redo);
}
KORVA_AVX2 bool sawtoothRunAvx2(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude,
                                double scaling, std::int32_t* out, std::int32_t* redo) {
  return sawtoothBody(run, timeStep, frequency, amplitude, scaling, out, redo);
}
KORVA_AVX2 bool triangleRunAvx2(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude,
                                double scaling, std::int32_t* out, std::int32_t* redo) {
  return triangleBody(run, timeStep, frequency, amplitude, scaling, out, redo);
}

}  // namespace

void SineSteps::prepare(double phaseStep, std::uint64_t runStride) {
  if (made && (phaseStep == step || (std::isnan(phaseStep) && std::isnan(step))) && runStride == stride) return;
  step = phaseStep;
  stride = runStride;
  // Angles as the formula rounds a sample's: the whole number of steps
  // exact, times the step.
  for (std::size_t j = 0; j < kSineFine; ++j) {
    fineAngle[j] = static_cast<double>(j * runStride) * phaseStep;
    fineSin[j] = std::sin(fineAngle[j]);
    fineCos[j] = std::cos(fineAngle[j]);
  }
  for (std::size_t h = 0; h < kSineCoarse; ++h) {
    coarseAngle[h] = static_cast<double>(h * kSineFine * runStride) * phaseStep;
    coarseSin[h] = std::sin(coarseAngle[h]);
    coarseCos[h] = std::cos(coarseAngle[h]);
  }
  made = true;
}

bool sineRun(const SampleRun& run, const SineSteps& steps, std::int32_t amplitude, double scaling, std::int32_t* out,
             std::int32_t* redo) {
  if (processorHasAvx2()) return sineRunAvx2(run, steps, amplitude, scaling, out, redo);
  return sineBody(run, steps, amplitude, scaling, out, redo);
}

bool sineRun(const SampleRun& run, double step, std::int32_t amplitude, double scaling, std::int32_t* out,
             std::int32_t* redo) {
  SineSteps steps;
  steps.prepare(step, run.stride);
  return sineRun(run, steps, amplitude, scaling, out, redo);
}

bool sawtoothRun(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude, double scaling,
                 std::int32_t* out, std::int32_t* redo) {
  if (processorHasAvx2()) return sawtoothRunAvx2(run, timeStep, frequency, amplitude, scaling, out, redo);
  return sawtoothBody(run, timeStep, frequency, amplitude, scaling, out, redo);
}

bool triangleRun(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude, double scaling,
                 std::int32_t* out, std::int32_t* redo) {
  if (processorHasAvx2()) return triangleRunAvx2(run, timeStep, frequency, amplitude, scaling, out, redo);
  return triangleBody(run, timeStep, frequency, amplitude, scaling, out, redo);
}

namespace {

// The kernel's values, and the formula's for the samples it marks.
template <class Kernel, class Formula>
void settledValues(const SampleRun& run, std::int32_t* out, Kernel&& kernel, Formula&& formula) {
  std::int32_t redo[kColumnRun];
  if (!kernel(redo)) return;
  for (std::size_t i = 0; i < run.count; ++i) {
    if (redo[i] != 0) out[i] = formula(run.index(i));
  }
}

}  // namespace

void sineValues(const SampleRun& run, SineSteps& steps, double step, std::int32_t amplitude, double scaling,
                std::int32_t* out) {
  steps.prepare(step, run.stride);
  settledValues(
      run, out, [&](std::int32_t* redo) { return sineRun(run, steps, amplitude, scaling, out, redo); },
      [&](std::uint64_t n) { return sineFormula(n, step, amplitude, scaling); });
}

void sawtoothValues(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude, double scaling,
                    std::int32_t* out) {
  settledValues(
      run, out,
      [&](std::int32_t* redo) { return sawtoothRun(run, timeStep, frequency, amplitude, scaling, out, redo); },
      [&](std::uint64_t n) { return sawtoothFormula(n, timeStep, frequency, amplitude, scaling); });
}

void triangleValues(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude, double scaling,
                    std::int32_t* out) {
  settledValues(
      run, out,
      [&](std::int32_t* redo) { return triangleRun(run, timeStep, frequency, amplitude, scaling, out, redo); },
      [&](std::uint64_t n) { return triangleFormula(n, timeStep, frequency, amplitude, scaling); });
}

}  // namespace acq_sim::detail
