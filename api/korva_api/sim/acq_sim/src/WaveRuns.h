// The analog wave formulas over runs of samples, fast and exact. The sine
// and the triangle are approximated with a known bound on the error; where
// that bound leaves the truncated or rounded result in doubt, the sample is
// marked and the caller computes it by the direct formula. The sawtooth and
// the impulse train are computed exactly as they stand, and so is the
// triangle over runs within one period. Either way every value equals the
// direct formula's.
//
// The sine of a run is anchored afresh at the run's first sample, from the
// library's sine of the formula's own argument there, and carried from it
// by the angle sum with the sines and cosines of a channel's fixed steps
// (SineSteps): no error is carried from one run to the next, so a long
// acquisition does not drift.
#pragma once
#include <cstddef>
#include <cstdint>

namespace acq_sim::detail {

// Sample indices first, first + stride, ... (count of them).
struct SampleRun {
  std::uint64_t first = 0;
  std::uint64_t stride = 1;
  std::size_t count = 0;
  std::uint64_t index(std::size_t i) const { return first + i * stride; }
};

// The angles d(j) = (j * stride) * step of the samples after a run's
// anchor, rounded as the formula rounds a sample's argument, with their
// sines and cosines: the first kSineFine steps, and every kSineFine-th up
// to a run's length. Made for one phase step and stride, and made again
// when either changes.
inline constexpr std::size_t kSineFine = 64;
inline constexpr std::size_t kSineCoarse = 8;  // kColumnRun / kSineFine
struct SineSteps {
  double step = 0.0;
  std::uint64_t stride = 0;
  bool made = false;
  double fineAngle[kSineFine];
  double fineSin[kSineFine];
  double fineCos[kSineFine];
  double coarseAngle[kSineCoarse];
  double coarseSin[kSineCoarse];
  double coarseCos[kSineCoarse];
  // Makes the steps of `phaseStep` and `runStride` unless they are made.
  void prepare(double phaseStep, std::uint64_t runStride);
};

// Whether the kernels' AVX2 builds run here (asked of the processor once).
bool processorHasAvx2();

// The direct formulas, as the generators define them.
std::int32_t sineFormula(std::uint64_t n, double step, std::int32_t amplitude, double scaling);
std::int32_t sawtoothFormula(std::uint64_t n, double timeStep, double frequency, std::int32_t amplitude,
                             double scaling);
std::int32_t triangleFormula(std::uint64_t n, double timeStep, double frequency, std::int32_t amplitude,
                             double scaling);

// Each kernel writes out[i] for sample run.index(i) and returns whether
// any of them is not settled, and the direct formula must give it; then
// redo[i] is set for each such sample and 0 for the others (where none is,
// redo may be left as it was). Both arrays
// hold count rounded up to a multiple of 4 elements (the runs of the ring
// writers hold kColumnRun).
bool sineRun(const SampleRun& run, const SineSteps& steps, std::int32_t amplitude, double scaling, std::int32_t* out,
             std::int32_t* redo);
// The same with steps made for this run alone.
bool sineRun(const SampleRun& run, double step, std::int32_t amplitude, double scaling, std::int32_t* out,
             std::int32_t* redo);
bool sawtoothRun(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude, double scaling,
                 std::int32_t* out, std::int32_t* redo);
bool triangleRun(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude, double scaling,
                 std::int32_t* out, std::int32_t* redo);

// The values of a run of at most kColumnRun samples (see RingAccess.h), the
// kernel's where it settles them and the formula's elsewhere.
// steps is prepared for the run's step and stride.
void sineValues(const SampleRun& run, SineSteps& steps, double step, std::int32_t amplitude, double scaling,
                std::int32_t* out);
void sawtoothValues(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude, double scaling,
                    std::int32_t* out);
void triangleValues(const SampleRun& run, double timeStep, double frequency, std::int32_t amplitude, double scaling,
                    std::int32_t* out);

}  // namespace acq_sim::detail
