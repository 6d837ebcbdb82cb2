// The periodic generators over long stretches: a sine millions of samples
// into an acquisition still on the exact sine, the same samples whether a
// stretch is written in one call or in many small ones, a board that
// writes a long tick piece by piece leaving what each generator writes
// alone, and the steady sawtooth and triangle rounding on exact halves.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "../src/RingAccess.h"
#include "../src/WaveRuns.h"
#include "GeneratingBoard.h"
#include "TestRing.h"
#include "acq_sim/AnalogSampleGenerators.h"
#include "acq_sim/GeneratorRegistry.h"

namespace acq_sim {
namespace {

using test::entry;
using test::FakeTimeBase;
using test::GeneratingBoard;
using test::kRingFill;
using test::sameRing;
using test::TestRing;

std::int32_t signExtended24(std::uint32_t bits) { return static_cast<std::int32_t>(bits << 8) >> 8; }

// 4 million samples of a full-scale 32-bit sine in blocks of 1000, as a
// board polled 4000 times writes them; the last block is held against the
// sine of each sample's argument worked out in extended precision.
TEST(LongSine, FourMillionSamplesInStillOnTheExactSine) {
  constexpr std::uint32_t kRate = 200000;
  constexpr std::uint64_t kBlock = 1000;
  constexpr std::uint64_t kBlocks = 4000;
  FakeTimeBase time;
  time.rate = kRate;
  TestRing ring(4, kBlock);
  DefaultAnalogSampleGenerator sine({entry(0, 1, 0, 32)}, time);  // channel 1: 5000 Hz, 40 samples a period
  ASSERT_TRUE(sine.setParameter("SIGNAL_FREQUENCY", "1234.5"));   // no whole number of samples a period
  for (std::uint64_t b = 0; b < kBlocks; ++b) {
    sine.generate(ring.ring, kBlock);
    time.generated += kBlock;
  }
  const double step = 2.0 * std::numbers::pi / (kRate / 1234.5);
  const double gain = 2147483647.0 * 0.8;
  double worst = 0.0;
  for (std::uint64_t s = 0; s < kBlock; ++s) {
    const std::uint64_t n = (kBlocks - 1) * kBlock + s;
    const auto written = static_cast<std::int32_t>(ring.read(s, 0, 4));
    // The formula's argument is the double nearest n * step; its sine in
    // long double, truncated as the generator truncates.
    const long double argument = static_cast<long double>(static_cast<double>(n) * step);
    const long double exact = std::sin(argument) * static_cast<long double>(gain);
    worst = std::max(worst, static_cast<double>(std::fabs(static_cast<long double>(written) - exact)));
  }
  EXPECT_LT(worst, 1.0) << "the sine drifted off after " << kBlocks * kBlock << " samples";
}

enum class Kind { Sine, Modulated, Sawtooth, Triangle, Impulse, Constant };

std::unique_ptr<IfSampleDataGenerator> make(Kind kind, const acq_common::ScanEntries& entries,
                                            IfDataGeneratorTimeBase& time) {
  switch (kind) {
    case Kind::Sine:
      return std::make_unique<DefaultAnalogSampleGenerator>(entries, time);
    case Kind::Modulated:
      return std::make_unique<ModulatedAnalogSampleGenerator>(entries, time);
    case Kind::Sawtooth:
      return std::make_unique<SawtoothAnalogSampleGenerator>(entries, time);
    case Kind::Triangle:
      return std::make_unique<TriangularAnalogSampleGenerator>(entries, time);
    case Kind::Impulse:
      return std::make_unique<ImpulseTrainAnalogSampleGenerator>(entries, time);
    case Kind::Constant:
      return std::make_unique<ConstantSignalAnalogSampleGenerator>(entries, time);
  }
  return nullptr;
}

struct SeamCase {
  const char* name;
  Kind kind;
  const char* frequency;  // empty: the default
  std::uint64_t startScan;
};

class Seams : public ::testing::TestWithParam<SeamCase> {};

// A channel with two 24-bit places in a 7-byte scan over 20000 scans:
// written in one call, and in calls of 1 to 700 scans into a second ring.
TEST_P(Seams, ManySmallCallsWriteWhatOneCallWrites) {
  const SeamCase& c = GetParam();
  constexpr std::uint64_t kScans = 20000;
  const acq_common::ScanEntries places{entry(0, 2, 0, 24), entry(0, 2, 24, 24)};
  FakeTimeBase whole, pieces;
  whole.rate = pieces.rate = 100000;
  whole.generated = pieces.generated = c.startScan;
  TestRing once(7, kScans, 0x3C), many(7, kScans, 0x3C);
  const std::unique_ptr<IfSampleDataGenerator> one = make(c.kind, places, whole);
  const std::unique_ptr<IfSampleDataGenerator> other = make(c.kind, places, pieces);
  if (c.frequency[0] != '\0') {
    ASSERT_TRUE(one->setParameter("SIGNAL_FREQUENCY", c.frequency));
    ASSERT_TRUE(other->setParameter("SIGNAL_FREQUENCY", c.frequency));
  }
  one->generate(once.ring, kScans);
  std::mt19937_64 random(7);
  for (std::uint64_t done = 0; done < kScans;) {
    const std::uint64_t scans = std::min<std::uint64_t>(1 + random() % 700, kScans - done);
    other->generate(many.ring, scans);
    many.ring.advanceWritePosition(scans);
    pieces.generated += scans;
    done += scans;
  }
  EXPECT_TRUE(sameRing(many.memory, once.memory, 7)) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    PeriodicKinds, Seams,
    ::testing::Values(SeamCase{"sine", Kind::Sine, "", 0}, SeamCase{"sine_late", Kind::Sine, "777.7", 3000000000},
                      SeamCase{"modulated", Kind::Modulated, "", 12345}, SeamCase{"sawtooth", Kind::Sawtooth, "", 0},
                      SeamCase{"sawtooth_fast", Kind::Sawtooth, "4321", 999999},
                      SeamCase{"triangle", Kind::Triangle, "", 0},
                      SeamCase{"triangle_fast", Kind::Triangle, "2345.6", 77777777},
                      SeamCase{"impulse", Kind::Impulse, "3000", 5}, SeamCase{"constant", Kind::Constant, "", 0}),
    [](const ::testing::TestParamInfo<SeamCase>& info) { return std::string(info.param.name); });

// A board of five channels (sine, modulated, triangle, sawtooth, impulse
// train; 24 bits in a 16-byte scan) whose blocks of 5000 scans (80 KB) it
// writes piece by piece, all generators over one piece before the next:
// the ring holds what each generator writes alone in one call.
TEST(BoardPieces, ALongTickInPiecesWritesWhatEachGeneratorWritesAlone) {
  constexpr std::uint32_t kRate = 100000;
  constexpr std::uint64_t kBlock = 5000;
  constexpr std::uint64_t kScanSize = 16;
  const char* const names[] = {"DefaultAnalogSampleGenerator", "ModulatedAnalogSampleGenerator",
                               "TriangularAnalogSampleGenerator", "SawtoothAnalogSampleGenerator",
                               "ImpulseTrainAnalogSampleGenerator"};
  GeneratingBoard board(kScanSize, kBlock, 4, kRate);
  for (std::uint32_t c = 0; c < 5; ++c) board.layout.addEntry(entry(0, c, 24 * c, 24));
  ASSERT_TRUE(board.attach());
  for (std::uint32_t c = 0; c < 5; ++c) ASSERT_TRUE(board.system.makeChannelGenerator(0, 0, c, names[c])) << names[c];
  board.start();
  std::uint32_t waiting = 0;
  ASSERT_TRUE(board.tick(3 * kBlock, waiting));  // three blocks in one tick
  ASSERT_EQ(waiting, 3 * kBlock);
  ASSERT_TRUE(board.tick(kBlock, waiting));  // and one more, which continues them

  FakeTimeBase time;
  time.rate = kRate;
  TestRing reference(kScanSize, 4 * kBlock, kRingFill);
  GeneratorRegistry registry;
  for (std::uint32_t c = 0; c < 5; ++c) {
    registry.create(names[c], {entry(0, c, 24 * c, 24)}, time)->generate(reference.ring, 4 * kBlock);
  }
  EXPECT_TRUE(sameRing(board.memory, reference.memory, kScanSize));
  // The samples are the generators' own: the sine's crest on channel 0
  // (1000 Hz, 100 samples a period) 25 samples into the last block.
  EXPECT_EQ(signExtended24(reference.read(3 * kBlock + 25, 0, 3)), static_cast<std::int32_t>(0x7FFFFF * 0.8));
}

// Sawtooth and triangle at 1024 scans per second with A = 8, s = 1: the
// arguments are exact binary fractions, so that many values fall exactly on
// halves, where rounding goes away from zero. Runs of 512 samples that
// cross no period or one, early and late in an acquisition.
TEST(SteadyWaves, ValuesOnHalvesRoundAwayFromZero) {
  const double timeStep = 1.0 / 1024;
  std::int32_t out[detail::kColumnRun];
  std::uint64_t halves = 0;
  for (const double frequency : {1.0, 0.25, 0.5}) {
    for (const std::uint64_t first : {0ull, 512ull, 1536ull, 1000000ull, 123456789ull}) {
      const detail::SampleRun run{first, 1, detail::kColumnRun};
      detail::sawtoothValues(run, timeStep, frequency, 8, 1.0, out);
      for (std::size_t i = 0; i < run.count; ++i) {
        const double x = static_cast<double>(run.index(i)) * timeStep * frequency;
        const double w = (x - std::floor(x + 0.5)) * 2.0 * 8 * 1.0;
        halves += std::fabs(w - std::trunc(w)) == 0.5;
        ASSERT_EQ(out[i], static_cast<std::int32_t>(std::round(w))) << "sawtooth at " << run.index(i);
      }
      detail::triangleValues(run, timeStep, frequency, 8, 1.0, out);
      for (std::size_t i = 0; i < run.count; ++i) {
        const double t = static_cast<double>(run.index(i)) * timeStep;
        const double period = 1.0 / frequency;
        const double w = (std::abs(std::fmod(t, period) - period / 2) - period / 4) * (8 * 4.0 * frequency) * 1.0;
        halves += std::fabs(w - std::trunc(w)) == 0.5;
        ASSERT_EQ(out[i], static_cast<std::int32_t>(std::round(w))) << "triangle at " << run.index(i);
      }
    }
  }
  EXPECT_GT(halves, 100u);  // the rounding on halves was taken
}

}  // namespace
}  // namespace acq_sim
