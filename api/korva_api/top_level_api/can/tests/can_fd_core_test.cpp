// The CAN FD core's register addresses and register values, and its bit
// timing: the nearest achievable rate, the timing candidates at a sample
// point checked against an exact rational search of the bit time, the
// sample-point sweep and the packing of the bit-timing registers.
#include <gtest/gtest.h>

#include <boost/rational.hpp>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <vector>

#include "CanFDCore.h"

namespace {

using can::CanBitTiming;
using can::CanFDRegAddress;
using Rational = boost::rational<std::int64_t>;

struct AddressCase {
  std::optional<std::uint32_t> channel;
  std::optional<std::uint32_t> offset;
  std::uint8_t mode;
  std::uint32_t expected;
};

TEST(CanFDRegAddressTest, ModesWithoutReadsGiveTheirBlockAddress) {
  const AddressCase cases[] = {
      {3, 0x24, CanFDRegAddress::kCore, 0xA024},
      {0, std::nullopt, CanFDRegAddress::kCore, 0x7000},
      {2, 0x10, CanFDRegAddress::kFrontEnd, 0x6350},
      {std::nullopt, 0x04, CanFDRegAddress::kFrontEnd, 0x6304},
      {1, 0x24, CanFDRegAddress::kInfo, 0x6424},
      {std::nullopt, 0x40C0, CanFDRegAddress::kAbsolute, 0x40C0},
      {0, 0x10, CanFDRegAddress::kStatusPair, 0x40AC},
      {1, std::nullopt, CanFDRegAddress::kStatusPair, 0x40AC},
      {2, std::nullopt, CanFDRegAddress::kStatusPair, 0x40B0},
      {3, 0x10, CanFDRegAddress::kStatusPair, 0x40B0},
  };
  int reads = 0;
  const CanFDRegAddress::Reader count = [&reads](int, std::uint32_t) {
    ++reads;
    return 0u;
  };
  for (const AddressCase& c : cases) {
    const CanFDRegAddress a = CanFDRegAddress::make(2, c.channel, c.offset, c.mode, count);
    EXPECT_EQ(a.address, c.expected) << "mode " << int{c.mode};
    EXPECT_EQ(a.board, 2);
    EXPECT_EQ(a.channel, c.channel.value_or(0));
  }
  EXPECT_EQ(reads, 0);
}

TEST(CanFDRegAddressTest, InformationAreaModesFollowTheChannelTable) {
  // Table at 0x6400 + 0x100; channel 2's entry at 0x6508 names the block
  // at 0x6400 + 0x200. Only the low 16 bits of both words count.
  const std::map<std::uint32_t, std::uint32_t> bar1 = {{0x6400, 0xABCD0100}, {0x6508, 0x12340200}};
  std::vector<std::pair<int, std::uint32_t>> reads;
  const CanFDRegAddress::Reader read = [&](int board, std::uint32_t address) {
    reads.emplace_back(board, address);
    const auto it = bar1.find(address);
    return it == bar1.end() ? 0u : it->second;
  };
  EXPECT_EQ(CanFDRegAddress::make(1, 2, 0x30, CanFDRegAddress::kChannelTable, read).address, 0x6500u);
  EXPECT_EQ(reads.size(), 1u);
  reads.clear();
  EXPECT_EQ(CanFDRegAddress::make(1, 2, can::canfd_reg::kInfoClock, CanFDRegAddress::kChannelInfo, read).address,
            0x6604u);
  const std::vector<std::pair<int, std::uint32_t>> expected = {{1, 0x6400}, {1, 0x6508}};
  EXPECT_EQ(reads, expected);
}

TEST(CanFDRegAddressTest, UnknownModeOrMissingReaderThrows) {
  EXPECT_THROW(CanFDRegAddress::make(0, 0, 0, 7), std::logic_error);
  EXPECT_THROW(CanFDRegAddress::make(0, 0, 0, CanFDRegAddress::kChannelInfo), std::logic_error);
}

TEST(CanFDRegisterValuesTest, ReadModifyWritesChangeOnlyTheirBits) {
  EXPECT_EQ(can::canFDLedValue(0xFFFFu, 2, can::canfd_reg::kLedRunning), 0xF4FFu);
  EXPECT_EQ(can::canFDLedValue(0x4444u, 0, can::canfd_reg::kLedOff), 0x4440u);
  EXPECT_THROW(can::canFDLedValue(0, 4, 4), std::out_of_range);

  EXPECT_TRUE(can::canFDBusFault(1u << 6, 0));
  EXPECT_TRUE(can::canFDBusFault(1u << 6, 2));
  EXPECT_FALSE(can::canFDBusFault(1u << 6, 1));
  EXPECT_TRUE(can::canFDBusFault(1u << 22, 3));
  EXPECT_FALSE(can::canFDBusFault(1u << 22, 2));

  EXPECT_EQ(can::canFDFrontendLoopback(0x301u, true), 0x101u);
  EXPECT_EQ(can::canFDFrontendLoopback(0x301u, false), 0x001u);
  EXPECT_EQ(can::canFDFrontendTermination(0x300u, true), 0x301u);
  EXPECT_EQ(can::canFDFrontendTermination(0x301u, false), 0x300u);

  EXPECT_EQ(can::canFDFrontendMode(0xFFFFFF00u, true, false), 0xFFFFFF27u);
  EXPECT_EQ(can::canFDFrontendMode(0xFFFFFFFFu, true, true), 0xFFFFFFDDu);
  EXPECT_EQ(can::canFDFrontendMode(0u, false, false), 0x07u);

  // Bits 1, 2, 7, 16 and 25 are chosen, bits 4 and 21 set; enable (22)
  // and reset (0) keep what was read.
  EXPECT_EQ(can::canFDCoreMode(0xFFFFFFFFu, false, false, true), 0xFDFEFF79u);
  EXPECT_EQ(can::canFDCoreMode(0u, true, true, false), 0x00210096u);
  EXPECT_EQ(can::canFDCoreMode(can::canfd_reg::kCoreModeEnable | (1u << 25), false, true, true),
            can::canfd_reg::kCoreModeEnable | 0x00200014u);

  EXPECT_EQ(can::canFDXcvrReadRequest(0), 0x10000u);
  EXPECT_EQ(can::canFDXcvrReadRequest(5), 0x10A00u);
}

TEST(CanFDTimingLimitsTest, PhasesHaveTheirQuantaRange) {
  const auto nominal = can::CanFDTimingLimits::forPhase(0);
  EXPECT_EQ(nominal.minBtl(), 3u);
  EXPECT_EQ(nominal.maxBtl(), 127u);
  const auto data = can::CanFDTimingLimits::forPhase(1);
  EXPECT_EQ(data.minBtl(), 3u);
  EXPECT_EQ(data.maxBtl(), 63u);
  EXPECT_EQ(data.brpMax, 255u);
  EXPECT_EQ(can::CanFDTimingLimits::forPhase(2).maxBtl(), 1u);
}

// The bit time Prescaler * BTL / clock of a timing, exactly.
Rational bitTime(std::uint64_t clock, std::uint32_t prescaler, std::uint32_t btl) {
  return Rational(static_cast<std::int64_t>(prescaler) * btl, static_cast<std::int64_t>(clock));
}

struct RateCase {
  std::uint32_t clock;
  int phase;
  std::uint32_t requested;
  std::optional<std::uint32_t> expected;
};

TEST(CanFDAchievableBaudRateTest, NearestRateOfTheQuantaSearch) {
  const RateCase cases[] = {
      // 80 MHz / (40 * 4): exact at BTL 4.
      {80000000, 0, 500000, 500000},
      {120000000, 0, 500000, 500000},
      {120000000, 1, 2000000, 2000000},
      {120000000, 1, 5000000, 5000000},
      {120000000, 0, 10000, 10000},
      // No exact rate: 80 MHz / (1 * 11) = 7,272,727 is the nearest the
      // prescalers clock / (BTL * request) give over BTL 3..11.
      {80000000, 1, 7000000, 7272727},
      // Above a third of the clock the prescaler is 0 at BTL 3.
      {80000000, 0, 26666667, std::nullopt},
      {80000000, 1, 30000000, std::nullopt},
      // Exactly a third: 80 MHz / 3.
      {80000001, 0, 26666667, 26666667},
      {80000000, 0, 0, std::nullopt},
      {80000000, 2, 500000, std::nullopt},
  };
  for (const RateCase& c : cases) {
    const auto got = can::canFDAchievableBaudRate(c.clock, c.requested, can::CanFDTimingLimits::forPhase(c.phase));
    EXPECT_EQ(got, c.expected) << c.clock << " " << c.phase << " " << c.requested;
  }
}

// The nearest integer, halves away from zero.
std::int64_t roundHalfAway(const Rational& r) {
  if (r < 0) return -roundHalfAway(-r);
  return (2 * r.numerator() + r.denominator()) / (2 * r.denominator());
}

// The candidates by exact arithmetic: every quanta count of the phase whose
// bit time Prescaler * BTL / clock is exactly 1 / baud, TSeg1 the nearest
// integer to BTL * sp - 1, its real sample point within the 0.1 % window
// of the truncated ten-thousandths (sp in ten-thousandths).
std::vector<CanBitTiming> referenceCandidates(std::uint64_t clock, int phase, std::uint32_t baud,
                                              std::int64_t spTenThousandths) {
  const auto limits = can::CanFDTimingLimits::forPhase(phase);
  const Rational sp(spTenThousandths, 10000);
  std::vector<CanBitTiming> out;
  for (std::uint32_t btl = limits.minBtl(); btl <= limits.maxBtl(); ++btl) {
    if (clock % (std::uint64_t{btl} * baud) != 0) continue;
    const auto prescaler = static_cast<std::uint32_t>(clock / (std::uint64_t{btl} * baud));
    if (prescaler < limits.brpMin || prescaler > limits.brpMax) continue;
    if (bitTime(clock, prescaler, btl) != Rational(1, baud)) continue;
    const Rational x = Rational(btl) * sp - 1;
    const std::int64_t tSeg1 = roundHalfAway(x);
    const std::int64_t tSeg2 = btl - tSeg1 - 1;
    if (tSeg1 < limits.ph1Min + limits.propMin || tSeg1 > limits.ph1Max + limits.propMax) continue;
    if (tSeg2 < limits.ph2Min || tSeg2 > limits.ph2Max) continue;
    const Rational real(tSeg1 + 1, btl);
    const std::int64_t real10k = boost::rational_cast<std::int64_t>(real * 10000);  // truncates
    if (std::abs(real10k - spTenThousandths) >= 10) continue;
    out.push_back({boost::rational_cast<float>(real), prescaler, btl, static_cast<std::uint32_t>(tSeg1),
                   static_cast<std::uint32_t>(tSeg2)});
  }
  return out;
}

void expectSameTimings(const std::vector<CanBitTiming>& got, const std::vector<CanBitTiming>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].samplePoint, want[i].samplePoint) << i;
    EXPECT_EQ(got[i].prescaler, want[i].prescaler) << i;
    EXPECT_EQ(got[i].btl, want[i].btl) << i;
    EXPECT_EQ(got[i].tSeg1, want[i].tSeg1) << i;
    EXPECT_EQ(got[i].tSeg2, want[i].tSeg2) << i;
  }
}

TEST(CanFDTimingsAtTest, NominalCandidatesAt80PercentOn80MHz) {
  const std::vector<CanBitTiming> want = {
      {0.8f, 32, 5, 3, 1}, {0.8f, 16, 10, 7, 2}, {0.8f, 8, 20, 15, 4}, {0.8f, 4, 40, 31, 8}, {0.8f, 2, 80, 63, 16}};
  expectSameTimings(can::canFDTimingsAt(80e6, 500000, 0.8f, can::CanFDTimingLimits::forPhase(0)), want);
  expectSameTimings(referenceCandidates(80000000, 0, 500000, 8000), want);
}

struct CandidateCase {
  std::uint32_t clock;
  int phase;
  std::uint32_t baud;
  std::int64_t spTenThousandths;  // 8750 is 87.5 %
};

TEST(CanFDTimingsAtTest, CandidatesMatchTheExactBitTimeSearch) {
  const CandidateCase cases[] = {
      {120000000, 0, 500000, 8000},  {120000000, 0, 250000, 8750},  {120000000, 0, 1000000, 7500},
      {120000000, 1, 2000000, 7500}, {120000000, 1, 5000000, 7500}, {80000000, 1, 2000000, 8000},
      {80000000, 0, 125000, 8750},   {120000000, 0, 10000, 8000},   {120000000, 1, 8000000, 6000},
  };
  for (const CandidateCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.clock << " " << c.phase << " " << c.baud << " " << c.spTenThousandths);
    const float sp = static_cast<float>(c.spTenThousandths) / 10000.0f;
    const auto got = can::canFDTimingsAt(c.clock, c.baud, sp, can::CanFDTimingLimits::forPhase(c.phase));
    EXPECT_FALSE(got.empty());
    expectSameTimings(got, referenceCandidates(c.clock, c.phase, c.baud, c.spTenThousandths));
    for (const CanBitTiming& t : got) {
      EXPECT_EQ(bitTime(c.clock, t.prescaler, t.btl), Rational(1, c.baud));
      EXPECT_EQ(t.btl, 1 + t.tSeg1 + t.tSeg2);
    }
  }
}

TEST(CanFDTimingsAtTest, NoCandidateForAnInexactRateOrAPhaseWithoutLimits) {
  EXPECT_TRUE(can::canFDTimingsAt(80e6, 7000000, 0.8f, can::CanFDTimingLimits::forPhase(1)).empty());
  EXPECT_TRUE(can::canFDTimingsAt(80e6, 500000, 0.8f, can::CanFDTimingLimits::forPhase(2)).empty());
  EXPECT_TRUE(can::canFDTimingsAt(80e6, 0, 0.8f, can::CanFDTimingLimits::forPhase(0)).empty());
}

TEST(CanFDSampleSweepTest, PointsFromStartWhileNotAboveEnd) {
  EXPECT_EQ(can::canFDSampleSweep(50.0f, 97.0f, 0.1f).size(), 471u);
  EXPECT_TRUE(can::canFDSampleSweep(81.0f, 80.0f, 1.0f).empty());
  EXPECT_EQ(can::canFDSampleSweep(80.0f, 80.0f, 1.0f), std::vector<float>{80.0f});
  EXPECT_TRUE(can::canFDSampleSweep(50.0f, 97.0f, 0.0f).empty());
  EXPECT_TRUE(can::canFDSampleSweep(50.0f, 97.0f, -1.0f).empty());
  // A step below the resolution of the sample point ends the sweep.
  EXPECT_EQ(can::canFDSampleSweep(50.0f, 97.0f, 1e-7f).size(), 1u);
}

TEST(CanFDBitTimingsTest, ListOfTheAchievableRateWithRunsReduced) {
  const std::vector<CanBitTiming> five = {
      {0.8f, 32, 5, 3, 1}, {0.8f, 16, 10, 7, 2}, {0.8f, 8, 20, 15, 4}, {0.8f, 4, 40, 31, 8}, {0.8f, 2, 80, 63, 16}};
  expectSameTimings(can::canFDBitTimings(80e6, 0, 500000, 80.0f, 80.0f, 1.0f), five);
  // 80 % and 80.05 % both yield the five: other timings lie between the
  // two occurrences of each, so all ten stay.
  EXPECT_EQ(can::canFDBitTimings(80e6, 0, 500000, 80.0f, 80.05f, 0.05f).size(), 10u);
  // 24 Mbit/s on 120 MHz has BTL 5 only: the two points give one run.
  expectSameTimings(can::canFDBitTimings(120e6, 1, 24000000, 80.0f, 80.05f, 0.05f), {{0.8f, 1, 5, 3, 1}});
  EXPECT_TRUE(can::canFDBitTimings(80e6, 0, 500000, 81.0f, 80.0f, 1.0f).empty());
  EXPECT_TRUE(can::canFDBitTimings(80e6, 0, 30000000, 50.0f, 97.0f, 0.1f).empty());
  EXPECT_TRUE(can::canFDBitTimings(80e6, 2, 500000, 50.0f, 97.0f, 0.1f).empty());
}

TEST(CanFDBitTimingsTest, SweepOffersOnlyExactTimingsNearTheirSamplePoint) {
  // An inexact request lists the timings of the rate it rounds to.
  const auto sweep = can::canFDBitTimings(80e6, 1, 7000000, 50.0f, 97.0f, 0.1f);
  ASSERT_FALSE(sweep.empty());
  for (std::size_t i = 0; i < sweep.size(); ++i) {
    const CanBitTiming& t = sweep[i];
    // 80 MHz / 11 truncates to 7,272,727: the bit time is 11 clock cycles.
    EXPECT_EQ(bitTime(80000000, t.prescaler, t.btl), Rational(11, 80000000));
    EXPECT_EQ(t.btl, 1 + t.tSeg1 + t.tSeg2);
    EXPECT_EQ(t.samplePoint, boost::rational_cast<float>(Rational(t.tSeg1 + 1, t.btl)));
    if (i > 0) {
      const CanBitTiming& p = sweep[i - 1];
      EXPECT_FALSE(p.prescaler == t.prescaler && p.btl == t.btl && p.tSeg1 == t.tSeg1 && p.tSeg2 == t.tSeg2);
    }
  }
}

TEST(CanFDBitTimingPackingTest, FieldsAtTheirShifts) {
  EXPECT_EQ(can::packCanFDBitTiming({0.875f, 4, 16, 13, 2}, 1), 0x08204386u);
  EXPECT_EQ(can::BTRReg(CanBitTiming{0.875f, 4, 16, 13, 2}, 1).value(), 0x08204386u);
  EXPECT_EQ(can::BTRRegHigh(CanBitTiming{0.875f, 4, 16, 13, 2}, 1).value(), 0x08204386u);
  // Widest nominal candidate: prop 62, ph1 63, TSeg2 63, prescaler 255.
  const std::uint32_t wide = can::packCanFDBitTiming({0.5f, 255, 127, 125, 1}, 1);
  EXPECT_EQ(wide & 0x7Fu, 62u);
  EXPECT_EQ((wide >> 7) & 0x3Fu, 63u);
  EXPECT_EQ((wide >> 13) & 0x3Fu, 1u);
  EXPECT_EQ((wide >> 19) & 0xFFu, 255u);
  EXPECT_EQ(wide >> 27, 1u);
  // Only the prescaler's low byte is placed.
  EXPECT_EQ((can::packCanFDBitTiming({0.8f, 0x1FF, 5, 3, 1}, 1) >> 19) & 0xFFu, 0xFFu);
}

}  // namespace
