#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "TestRing.h"
#include "acq_sim/AnalogSampleGenerators.h"
#include "acq_sim/GeneratorParameters.h"
#include "acq_sim/GeneratorRegistry.h"

namespace acq_sim {
namespace {

using test::entry;
using test::FakeTimeBase;
using test::TestRing;

TEST(DefaultAnalogGenerator, FrequencyFollowsTheChannelIndex) {
  FakeTimeBase time;  // 10000 scans per second
  struct Case {
    std::uint32_t channel;
    const char* frequency;
  };
  const Case cases[] = {{0, "100"}, {1, "250"}, {2, "33"}, {3, "125"}};
  for (const Case& c : cases) {
    DefaultAnalogSampleGenerator sine({entry(0, c.channel, 0, 16)}, time);
    EXPECT_EQ(sine.getParameter("signal_frequency"), c.frequency) << "channel " << c.channel;
  }
  DefaultAnalogSampleGenerator sine({entry(0, 0, 0, 16)}, time);
  EXPECT_EQ(sine.getParameter("SCALING_FACTOR"), "0.80000000000000004");
  EXPECT_EQ(sine.getParameter("SIGNAL_AMPLITUDE"), "32767");
  EXPECT_EQ(sine.getParameter("NO_SUCH_KEY"), "");
  EXPECT_FALSE(sine.setParameter("NO_SUCH_KEY", "1"));
  EXPECT_THROW(sine.setParameter("SCALING_FACTOR", "much"), ParameterConversionError);
}

TEST(DefaultAnalogGenerator, WritesTheSineFromTheScansWrittenOn) {
  FakeTimeBase time;
  TestRing ring(4, 200, 0xAB);
  DefaultAnalogSampleGenerator sine({entry(0, 0, 0, 16)}, time);  // 100 Hz: 100 samples a period
  sine.generate(ring.ring, 100);
  EXPECT_EQ(ring.read16s(0, 0), 0);
  EXPECT_EQ(ring.read16s(25, 0), 26213);  // trunc(0x7FFF * 0.8) on the crest
  EXPECT_EQ(ring.read16s(75, 0), -26213);
  EXPECT_EQ(ring.read(10, 2, 2), 0xABABu);   // the rest of the scan stays
  EXPECT_EQ(ring.read(100, 0, 2), 0xABABu);  // nothing beyond the scans asked for

  // The scans written since the start give the index of the first sample.
  time.generated = 25;
  ring.ring.advanceWritePosition(100);
  sine.generate(ring.ring, 1);
  EXPECT_EQ(ring.read16s(100, 0), 26213);
}

TEST(DefaultAnalogGenerator, TwoPlacesInAScanGetConsecutiveSamples) {
  FakeTimeBase time;
  TestRing ring(8, 60);
  DefaultAnalogSampleGenerator sine({entry(0, 0, 0, 16), entry(0, 0, 32, 16)}, time);
  sine.generate(ring.ring, 50);
  const auto expected = [](std::uint64_t n) {
    return static_cast<std::int32_t>(std::sin(n * (2 * M_PI / 100.0)) * 32767 * 0.8);
  };
  for (std::uint64_t scan : {0u, 6u, 12u, 49u}) {
    EXPECT_EQ(ring.read16s(scan, 0), expected(2 * scan)) << scan;
    EXPECT_EQ(ring.read16s(scan, 4), expected(2 * scan + 1)) << scan;
  }
}

TEST(DefaultAnalogGenerator, TwentyFourBitSamplesAreThreeBytesAndWrapAtTheRingEnd) {
  FakeTimeBase time;
  TestRing ring(6, 8, 0x5A);  // two 24-bit channels per scan
  DefaultAnalogSampleGenerator second({entry(0, 0, 24, 24)}, time);
  ring.ring.advanceWritePosition(6);  // two scans before the end
  second.generate(ring.ring, 4);      // scans 6, 7, 0, 1
  const auto expected = [](std::uint64_t n) {
    return static_cast<std::uint32_t>(static_cast<std::int32_t>(std::sin(n * (2 * M_PI / 100.0)) * 0x7FFFFF * 0.8)) &
           0xFFFFFFu;
  };
  const std::uint64_t scans[] = {6, 7, 0, 1};
  for (std::uint64_t k = 1; k < 4; ++k) EXPECT_EQ(ring.read(scans[k], 3, 3), expected(k)) << k;
  EXPECT_EQ(ring.read(6, 3, 3), 0u);
  for (std::uint64_t scan : scans) EXPECT_EQ(ring.read(scan, 0, 3), 0x5A5A5Au);  // the first channel's bytes
  EXPECT_EQ(ring.read(2, 3, 3), 0x5A5A5Au);
}

TEST(DefaultAnalogGenerator, OutOfRangeValuesSaturateInsteadOfWrapping) {
  FakeTimeBase time;
  TestRing ring(4, 100);
  DefaultAnalogSampleGenerator sine({entry(0, 0, 0, 32)}, time);
  ASSERT_TRUE(sine.setParameter("SCALING_FACTOR", "3"));
  sine.generate(ring.ring, 100);
  EXPECT_EQ(ring.read(25, 0, 4), 0x7FFFFFFFu);
  EXPECT_EQ(ring.read(75, 0, 4), 0x80000000u);
}

// Negative frequencies on every family that has one.
TEST(AnalogGenerators, NegativeFrequencyIsRefused) {
  FakeTimeBase time;
  GeneratorRegistry registry;
  const acq_common::ScanEntries one{entry(0, 0, 0, 16)};
  struct Case {
    const char* name;
    const char* frequencyAfter;
  };
  const Case cases[] = {
      {"DefaultAnalogSampleGenerator", "-1"},    // stored, the phase step stays
      {"ModulatedAnalogSampleGenerator", "-1"},  // likewise
      {"ImpulseTrainAnalogSampleGenerator", "0.10000000000000001"},
      {"SawtoothAnalogSampleGenerator", "0.10000000000000001"},
      {"TriangularAnalogSampleGenerator", "0.10000000000000001"},
  };
  for (const Case& c : cases) {
    SampleDataGeneratorPtr generator = registry.create(c.name, one, time);
    TestRing before(4, 50), after(4, 50);
    generator->generate(before.ring, 50);
    EXPECT_FALSE(generator->setParameter("SIGNAL_FREQUENCY", "-1")) << c.name;
    EXPECT_EQ(generator->getParameter("SIGNAL_FREQUENCY"), c.frequencyAfter) << c.name;
    generator->generate(after.ring, 50);
    EXPECT_EQ(before.memory, after.memory) << c.name;  // the samples are those of the old frequency
  }
}

TEST(ImpulseTrainGenerator, PeriodAndPeakByChannel) {
  FakeTimeBase time;
  time.rate = 1000;
  ImpulseTrainAnalogSampleGenerator first({entry(0, 0, 0, 16)}, time);
  EXPECT_EQ(first.period(), 10000u);
  TestRing ring(4, 2);
  time.generated = 9999;
  first.generate(ring.ring, 2);
  EXPECT_EQ(ring.read16s(0, 0), 0);
  EXPECT_EQ(ring.read16s(1, 0), 26214);  // round(0x7FFF * 0.8)

  ImpulseTrainAnalogSampleGenerator second({entry(0, 1, 0, 16)}, time);
  time.generated = 0;
  second.generate(ring.ring, 1);
  EXPECT_EQ(ring.read16s(0, 0), 13106);  // round(0x3FFF * 0.8)
  EXPECT_EQ(second.getParameter("SIGNAL_FREQUENCY"), "0.20000000000000001");

  EXPECT_FALSE(second.setParameter("SIGNAL_AMPLITUDE", "loud"));
  EXPECT_FALSE(second.setParameter("NO_SUCH_KEY", "1"));
  EXPECT_EQ(second.getParameter("NO_SUCH_KEY"), "");

  // Frequencies that give no period of whole samples.
  ASSERT_TRUE(first.setParameter("SIGNAL_FREQUENCY", "0"));
  EXPECT_EQ(first.period(), 0u);
  first.generate(ring.ring, 2);
  EXPECT_EQ(ring.read16s(0, 0), 0);
  ASSERT_TRUE(first.setParameter("SIGNAL_FREQUENCY", "5000"));
  EXPECT_EQ(first.period(), 1u);
}

TEST(PeriodicGenerators, TriangleAndSawtoothShapes) {
  FakeTimeBase time;
  time.rate = 1000;  // channel 0: 0.1 Hz, a period of 10000 samples
  TestRing ring(4, 1);
  const auto at = [&](IfSampleDataGenerator& g, std::uint64_t n) {
    time.generated = n;
    g.generate(ring.ring, 1);
    return ring.read16s(0, 0);
  };
  TriangularAnalogSampleGenerator triangle({entry(0, 0, 0, 16)}, time);
  EXPECT_EQ(at(triangle, 0), 26214);
  EXPECT_EQ(at(triangle, 2500), 0);
  EXPECT_EQ(at(triangle, 5000), -26214);
  EXPECT_EQ(at(triangle, 10000), 26214);

  SawtoothAnalogSampleGenerator saw({entry(0, 0, 0, 16)}, time);
  EXPECT_EQ(at(saw, 0), 0);
  EXPECT_EQ(at(saw, 2500), 13107);  // a quarter period: a quarter of 2A * s
  EXPECT_EQ(at(saw, 5000), -26214);

  ASSERT_TRUE(triangle.setParameter("SIGNAL_FREQUENCY", "0"));  // an endless period holds the start level
  EXPECT_EQ(at(triangle, 12345), 26214);
}

// On a 32-bit entry the amplitude is near the top of the int range; the
// slope must be computed without overflowing it.
TEST(PeriodicGenerators, TriangleOnA32BitEntryKeepsItsPeaks) {
  FakeTimeBase time;
  time.rate = 1000;
  TestRing ring(4, 1);
  TriangularAnalogSampleGenerator triangle({entry(0, 0, 0, 32)}, time);
  const auto at = [&](std::uint64_t n) {
    time.generated = n;
    triangle.generate(ring.ring, 1);
    return static_cast<std::int32_t>(ring.read(0, 0, 4));
  };
  EXPECT_GT(at(0), 1 << 30);
  EXPECT_LT(at(5000), -(1 << 30));
  EXPECT_NEAR(at(2500), 0, 2);
}

TEST(ConstantSignalGenerator, OneValuePerScanAtTheFirstPlace) {
  FakeTimeBase time;
  TestRing ring(4, 3);
  ConstantSignalAnalogSampleGenerator constant({entry(0, 0, 0, 16), entry(0, 0, 16, 16)}, time);
  ASSERT_TRUE(constant.setParameter("signal_value", "0.5"));
  constant.generate(ring.ring, 3);
  for (std::uint64_t scan = 0; scan < 3; ++scan) {
    EXPECT_EQ(ring.read16s(scan, 0), 16384);
    EXPECT_EQ(ring.read(scan, 2, 2), 0u);
  }
  EXPECT_EQ(constant.getParameter("SIGNAL_VALUE"), "0.5");
  EXPECT_FALSE(constant.setParameter("SIGNAL_VALUE", "half"));
  EXPECT_FALSE(constant.setParameter("SIGNAL_FREQUENCY", "1"));
}

TEST(Dual16bGenerator, TwoHalvesFromTwoSteps) {
  FakeTimeBase time;
  time.rate = 1000000;  // one microsecond per scan
  TestRing ring(4, 4, 0xCD);
  Dual16bAnalogSampleGenerator dual({entry(0, 0, 0, 8)}, time);
  dual.generate(ring.ring, 4);
  for (std::uint64_t scan = 0; scan < 4; ++scan) EXPECT_EQ(ring.read(scan, 0, 4), 0u);

  ASSERT_TRUE(dual.setParameter("SET_RAD_PER_US_0", formatReal(M_PI / 2)));
  time.startUs = 100;
  time.lastUs = 100;
  dual.generate(ring.ring, 2);
  EXPECT_EQ(ring.read(0, 0, 4), 0u);
  const auto crest = static_cast<std::uint32_t>(static_cast<std::int32_t>(2147483647.0 * 0.8)) >> 16;
  EXPECT_EQ(ring.read(1, 0, 4), crest);  // the high half stays 0

  dual.reset();
  EXPECT_EQ(dual.getParameter("SET_RAD_PER_US_0"), "0");
  EXPECT_FALSE(dual.setParameter("SIGNAL_FREQUENCY", "1"));
  EXPECT_THROW(dual.setParameter("SET_RAD_PER_US_1", "fast"), ParameterConversionError);
}

}  // namespace
}  // namespace acq_sim
