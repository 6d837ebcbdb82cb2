// The analog generators write their samples in runs with fast kernels; these
// tests hold every written sample against the generators' formulas, worked
// out here one sample at a time with the library's sin, floor, fmod and
// round: over long runs, far into an acquisition, across call, block and ring
// boundaries, and for periods that are and are not whole numbers of samples.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "../src/RingAccess.h"
#include "../src/WaveRuns.h"
#include "TestRing.h"
#include "acq_sim/AnalogSampleGenerators.h"

namespace acq_sim {
namespace {

using test::entry;
using test::FakeTimeBase;
using test::TestRing;

// Truncation and rounding half away from zero to 32 bits, saturating.
std::int32_t waveTruncated(double v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0) return std::numeric_limits<std::int32_t>::max();
  if (v <= -2147483648.0) return std::numeric_limits<std::int32_t>::min();
  return static_cast<std::int32_t>(v);
}
std::int32_t waveRounded(double v) { return waveTruncated(std::round(v)); }

enum class WaveKind { Sine, Modulated, Sawtooth, Triangle, Impulse };

// The parameters as the generator reports them, read back exactly.
struct WaveParameters {
  double frequency;
  double amplitude;
  double scaling;
};

WaveParameters waveParametersOf(const IfSampleDataGenerator& generator) {
  return {std::stod(generator.getParameter("SIGNAL_FREQUENCY")), std::stod(generator.getParameter("SIGNAL_AMPLITUDE")),
          std::stod(generator.getParameter("SCALING_FACTOR"))};
}

// Sample n of each kind at `rate` scans per second.
std::int32_t waveFormula(WaveKind kind, const WaveParameters& p, std::uint32_t rate, std::uint64_t n) {
  const auto index = static_cast<double>(n);
  const double rateD = rate;
  switch (kind) {
    case WaveKind::Sine:
    case WaveKind::Modulated: {
      const double step = p.frequency == 0.0 ? 0.0 : 2.0 * std::numbers::pi / (rateD / p.frequency);
      return waveTruncated(std::sin(index * step) * p.amplitude * p.scaling);
    }
    case WaveKind::Sawtooth: {
      const double x = index * (1.0 / rateD) * p.frequency;
      return waveRounded((x - std::floor(x + 0.5)) * 2.0 * p.amplitude * p.scaling);
    }
    case WaveKind::Triangle: {
      if (p.frequency == 0.0) return waveRounded(p.amplitude * p.scaling);
      const double t = index * (1.0 / rateD);
      const double period = 1.0 / p.frequency;
      return waveRounded((std::abs(std::fmod(t, period) - period / 2) - period / 4) *
                         (p.amplitude * 4.0 * p.frequency) * p.scaling);
    }
    case WaveKind::Impulse: {
      const double samples = std::round(rateD / p.frequency);
      const std::uint64_t period = p.frequency == 0.0 ? 0 : samples < 1.0 ? 1 : static_cast<std::uint64_t>(samples);
      return period != 0 && n % period == 0 ? waveRounded(p.amplitude * p.scaling) : 0;
    }
  }
  return 0;
}

std::unique_ptr<IfSampleDataGenerator> makeWave(WaveKind kind, const acq_common::ScanEntries& entries,
                                                IfDataGeneratorTimeBase& time) {
  switch (kind) {
    case WaveKind::Sine:
      return std::make_unique<DefaultAnalogSampleGenerator>(entries, time);
    case WaveKind::Modulated:
      return std::make_unique<ModulatedAnalogSampleGenerator>(entries, time);
    case WaveKind::Sawtooth:
      return std::make_unique<SawtoothAnalogSampleGenerator>(entries, time);
    case WaveKind::Triangle:
      return std::make_unique<TriangularAnalogSampleGenerator>(entries, time);
    case WaveKind::Impulse:
      return std::make_unique<ImpulseTrainAnalogSampleGenerator>(entries, time);
  }
  return nullptr;
}

struct WaveRunCase {
  const char* name;
  WaveKind kind;
  std::uint32_t bits;
  std::uint32_t channel;     // picks the default frequency
  const char* frequency;     // overrides it unless empty
  std::uint32_t places;      // entries of the channel in a scan
  std::uint64_t startScan;   // scans written before the first call
  const char* scaling = "";  // overrides 0.8 unless empty
};

// The samples a generator writes into a ring of 1000 scans over calls of
// awkward sizes, checked scan by scan after each call; the bytes of a scan
// that are no sample of the channel keep their fill.
class WaveRunAgainstFormula : public ::testing::TestWithParam<WaveRunCase> {};

TEST_P(WaveRunAgainstFormula, EverySampleIsTheFormulas) {
  const WaveRunCase& c = GetParam();
  constexpr std::uint32_t kRate = 100000;
  constexpr std::uint64_t kRingScans = 1000;
  constexpr std::uint8_t kFill = 0xA5;
  const std::uint32_t bytes = (c.bits + 7) / 8;
  // The channel's places one after the other with a spare byte between,
  // and two spare bytes at the end of the scan.
  acq_common::ScanEntries places;
  for (std::uint32_t p = 0; p < c.places; ++p) places.push_back(entry(0, c.channel, 8 * p * (bytes + 1), c.bits));
  const std::uint32_t scanSize = c.places * (bytes + 1) + 2;
  FakeTimeBase time;
  time.rate = kRate;
  time.generated = c.startScan;
  TestRing ring(scanSize, kRingScans, kFill);
  const std::unique_ptr<IfSampleDataGenerator> wave = makeWave(c.kind, places, time);
  if (c.frequency[0] != '\0') {
    ASSERT_TRUE(wave->setParameter("SIGNAL_FREQUENCY", c.frequency));
  }
  if (c.scaling[0] != '\0') {
    ASSERT_TRUE(wave->setParameter("SCALING_FACTOR", c.scaling));
  }
  const WaveParameters parameters = waveParametersOf(*wave);
  // 2- and 4-byte samples go under the write mask: 0xFFFF for 16-bit
  // entries, every bit for 32-bit ones. (The default sine's 0xFFFFFF00 is that
  // of 24-bit entries, which are written as three bytes.)
  const std::uint32_t mask = c.bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
  const std::uint32_t fillWord = 0xA5A5A5A5u;

  const std::uint64_t calls[] = {1, 3, 511, 512, 513, 700, 999, 257, 1000, 64};
  std::uint64_t ringScan = 0;
  std::uint64_t mismatches = 0;
  for (int round = 0; round < 2; ++round) {
    for (const std::uint64_t scans : calls) {
      wave->generate(ring.ring, scans);
      for (std::uint64_t s = 0; s < scans; ++s) {
        const std::uint64_t at = (ringScan + s) % kRingScans;
        for (std::uint32_t p = 0; p < c.places; ++p) {
          const std::uint64_t n = (time.generated + s) * c.places + p;
          const auto value = static_cast<std::uint32_t>(waveFormula(c.kind, parameters, kRate, n));
          const std::uint32_t byteMask = bytes == 4 ? 0xFFFFFFFFu : (1u << (8 * bytes)) - 1;
          const std::uint32_t expected =
              bytes == 1 || bytes == 3 ? value & byteMask : ((value & mask) | (fillWord & ~mask)) & byteMask;
          const std::uint32_t written = ring.read(at, p * (bytes + 1), bytes);
          if (written != expected && ++mismatches <= 5) {
            ADD_FAILURE() << c.name << ": sample " << n << " is " << written << ", the formula gives " << expected;
          }
          EXPECT_EQ(ring.read(at, p * (bytes + 1) + bytes, 1), kFill);
        }
        EXPECT_EQ(ring.read(at, scanSize - 2, 2), 0xA5A5u);
      }
      time.generated += scans;
      ring.ring.advanceWritePosition(scans);
      ringScan = (ringScan + scans) % kRingScans;
    }
  }
  EXPECT_EQ(mismatches, 0u) << c.name;
}

// At 100000 scans per second: channel 0's sine has 1000 Hz (100 samples a
// period), channel 2's 333 Hz (300.3 samples). 1708900000 scans in, channel
// 1's sine (2500 Hz) passes 2^28 radians, where the kernel hands over to the
// formula.
INSTANTIATE_TEST_SUITE_P(
    Waves, WaveRunAgainstFormula,
    ::testing::Values(WaveRunCase{"sine, whole period", WaveKind::Sine, 24, 0, "", 1, 0},
                      WaveRunCase{"sine, whole period, late", WaveKind::Sine, 24, 0, "", 1, 987654321},
                      WaveRunCase{"sine, fractional period", WaveKind::Sine, 24, 2, "", 1, 0},
                      WaveRunCase{"sine, fractional period, late", WaveKind::Sine, 24, 2, "", 1, 123456789},
                      WaveRunCase{"sine, two places", WaveKind::Sine, 24, 2, "", 2, 55555555},
                      WaveRunCase{"sine, past the fast range", WaveKind::Sine, 24, 1, "", 1, 1708910000},
                      WaveRunCase{"sine, 16 bits", WaveKind::Sine, 16, 3, "", 1, 4000000},
                      WaveRunCase{"sine, 32 bits", WaveKind::Sine, 32, 5, "", 1, 4000000},
                      WaveRunCase{"sine, odd frequency", WaveKind::Sine, 24, 0, "1234.5678", 1, 31415926},
                      WaveRunCase{"modulated, 32 bits", WaveKind::Modulated, 32, 1, "", 2, 7000000},
                      WaveRunCase{"sawtooth", WaveKind::Sawtooth, 24, 0, "", 1, 0},
                      WaveRunCase{"sawtooth, fast, late", WaveKind::Sawtooth, 24, 1, "333.3", 1, 987654321},
                      WaveRunCase{"sawtooth, 32 bits", WaveKind::Sawtooth, 32, 2, "1000", 2, 123456},
                      WaveRunCase{"triangle", WaveKind::Triangle, 24, 0, "", 1, 0},
                      WaveRunCase{"triangle, fast, late", WaveKind::Triangle, 24, 1, "777.7", 1, 987654321},
                      WaveRunCase{"triangle, 32 bits, whole period", WaveKind::Triangle, 32, 2, "1000", 2, 5000000},
                      WaveRunCase{"triangle, 16 bits", WaveKind::Triangle, 16, 2, "3", 1, 400000000},
                      WaveRunCase{"sine, saturated", WaveKind::Sine, 32, 0, "", 1, 1000, "2.5"},
                      WaveRunCase{"sawtooth, saturated", WaveKind::Sawtooth, 24, 0, "1000", 1, 0, "1000"},
                      WaveRunCase{"triangle, saturated", WaveKind::Triangle, 32, 0, "1000", 1, 0, "-3"},
                      WaveRunCase{"impulse train", WaveKind::Impulse, 24, 0, "250", 1, 0},
                      WaveRunCase{"impulse train, two places", WaveKind::Impulse, 24, 1, "3000", 2, 99999}),
    [](const ::testing::TestParamInfo<WaveRunCase>& info) {
      std::string name;
      for (const char* p = info.param.name; *p != '\0'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) != 0 ? *p : '_';
      }
      return name;
    });

// The kernels alone: every value they settle is the formula's, and they
// report whether they left any to the formula (their marks stand only
// then).
struct WaveKernelCheck {
  std::uint64_t checked = 0;
  std::uint64_t handedBack = 0;
  std::int32_t out[detail::kColumnRun];
  std::int32_t redo[detail::kColumnRun];

  void markedMatch(bool any, const detail::SampleRun& run, const char* what,
                   const std::function<std::int32_t(std::uint64_t)>& formula) {
    bool seen = false;
    for (std::size_t i = 0; i < run.count; ++i) {
      if (any && redo[i] != 0) {  // the marks count only where the kernel says there are any
        seen = true;
        ++handedBack;
        continue;
      }
      ++checked;
      ASSERT_EQ(out[i], formula(run.index(i))) << what << " sample " << run.index(i);
    }
    EXPECT_EQ(any, seen) << what;
  }
  // All three kernels over one run at 100000 scans per second.
  void allKernels(const detail::SampleRun& run, double frequency, std::int32_t amplitude, double scaling) {
    const double step = 2.0 * std::numbers::pi / (100000.0 / frequency);
    const WaveParameters p{frequency, static_cast<double>(amplitude), scaling};
    markedMatch(detail::sineRun(run, step, amplitude, scaling, out, redo), run, "sine", [&](std::uint64_t n) {
      return waveTruncated(std::sin(static_cast<double>(n) * step) * amplitude * scaling);
    });
    markedMatch(detail::sawtoothRun(run, 1.0 / 100000.0, frequency, amplitude, scaling, out, redo), run, "sawtooth",
                [&](std::uint64_t n) { return waveFormula(WaveKind::Sawtooth, p, 100000, n); });
    markedMatch(detail::triangleRun(run, 1.0 / 100000.0, frequency, amplitude, scaling, out, redo), run, "triangle",
                [&](std::uint64_t n) { return waveFormula(WaveKind::Triangle, p, 100000, n); });
  }
};

TEST(WaveKernels, SettledValuesAreTheFormulasOverRandomRuns) {
  std::mt19937_64 random(20261217);
  const std::int32_t amplitudes[] = {0x7FFF, 0x7FFFFF, 0x7FFFFFFF, -0x7FFFFF};
  const double scalings[] = {0.8, 1.0, 0.3333};
  WaveKernelCheck check;
  for (int r = 0; r < 120; ++r) {
    // Late runs at low frequencies, so that the sine's argument stays below
    // 2^28.
    const bool late = r % 3 != 0;
    detail::SampleRun run;
    run.first = random() % (late ? 3000000000ull : 1000000ull);
    run.stride = 1 + random() % 3;
    run.count = detail::kColumnRun - (random() % 7);
    const double frequency = 0.1 + static_cast<double>(random() % (late ? 700 : 400000)) / 7.0;
    check.allKernels(run, frequency, amplitudes[r % 4], scalings[r % 3]);
    if (HasFatalFailure()) return;
  }
  // The kernels settle most samples themselves. (The triangle's bound grows
  // with time, frequency and amplitude: full-scale 32-bit triangles late in a
  // run go to the formula.)
  EXPECT_GT(check.checked, 150000u);
  EXPECT_LT(check.handedBack, check.checked / 5);
}

TEST(WaveKernels, ValuesOnAStepOrBeyondTheRangeGoToTheFormula) {
  WaveKernelCheck check;
  // 25000 Hz: sample 1 of the sine lies at pi/2 (exactly 1 times A s); at
  // 16666.67 Hz, n = 1 is pi/6, whose sine is just below 0.5. With A = 2 and
  // s = 1 the products sit on or next to whole numbers, and the sawtooth and
  // triangle on halves.
  const double frequencies[] = {25000.0, 100000.0 / 6.0, 12500.0, 1.0};
  const double scalings[] = {1.0, 0.5, 0.25};
  for (const double frequency : frequencies) {
    for (const double scaling : scalings) {
      check.allKernels(detail::SampleRun{0, 1, 64}, frequency, 2, scaling);
      check.allKernels(detail::SampleRun{0, 1, 64}, frequency, 1, scaling);
    }
  }
  // Products past 32 bits saturate, through the formula.
  check.allKernels(detail::SampleRun{0, 1, 256}, 1000.0, 0x7FFFFFFF, 1000.0);
  check.allKernels(detail::SampleRun{0, 1, 256}, 1000.0, 0x7FFFFF, 1000.0);
  // Arguments beyond 2^28 radians.
  check.allKernels(detail::SampleRun{1708913000, 1, 512}, 2500.0, 0x7FFFFF, 0.8);
  if (HasFatalFailure()) return;
  EXPECT_GT(check.handedBack, 256u);

  // Parameters the kernels do not take on hand the whole run back.
  const detail::SampleRun run{0, 1, 16};
  EXPECT_TRUE(detail::sineRun(run, std::nan(""), 0x7FFFFF, 0.8, check.out, check.redo));
  EXPECT_TRUE(detail::sineRun(run, 0.1, 0x7FFFFF, 1e300, check.out, check.redo));
  EXPECT_TRUE(detail::triangleRun(run, 1e-5, 0.0, 0x7FFFFF, 0.8, check.out, check.redo));
  for (std::size_t i = 0; i < run.count; ++i) EXPECT_NE(check.redo[i], 0) << i;
}

}  // namespace
}  // namespace acq_sim
