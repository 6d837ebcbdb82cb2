/*
 * Checks how a wanted sample rate becomes divider settings and register writes on a board with
 * simulated registers. The fixture sets up board 0 for direct division with no "BaseClock"
 * attribute, so expected numbers rest on the 200 MHz default unless a test sets another clock.
 * Calculation tests compare settings as exact fractions, leaving no room for rounding. Update
 * tests put a rate into the board record, run updateClockPath() and compare the recorded writes in
 * order, plus the real rate and clock divisor left behind. Failed or refused updates are judged by
 * which writes are absent.
 */
#include <gtest/gtest.h>

#include <boost/rational.hpp>
#include <cstdint>
#include <memory>
#include <numeric>
#include <string>

#include "AcqClkPaths.h"
#include "ApiErrorCodes.h"
#include "PropBoard.h"
#include "UpdateBoardFixture.h"

namespace {

using acq_clk::ClockPathParameters;
using Rational = boost::rational<std::int64_t>;
using Writes = decltype(update_test::RegisterEntries::writes);

constexpr const char* kDirect = "<AcqClkPathType>AcqClkPath_Direct_Division</AcqClkPathType>";

class DirectDivisionTest : public update_test::UpdateBoardTest {
 protected:
  void SetUp() override {
    UpdateBoardTest::SetUp();
    acq_clk::registerAcqClkBackends();
    setBaseClock(nullptr);
    describe(kDirect);
  }
  // nullptr: no "BaseClock" attribute.
  static void setBaseClock(const char* text) {
    // A fresh model replaces the previous one, so a "BaseClock" set by an earlier call cannot
    // linger when text is null.
    auto model = std::make_shared<Prop::Board>(0);
    Prop::Property& rate = model->sections["AcqProp"].properties.getOrCreate("SampleRate");
    if (text) rate.attributes.set("BaseClock", Prop::ValueVariant(text));
    documents().setPropBoard(model);
  }
  static std::shared_ptr<acq_clk::IfAcqClk> path() { return backendAccess().getBackends()->getAcqClkPath(); }
  static acq_clk::AcqClkPathDirectDivision& direct() {
    // A path of another type makes the reference cast throw std::bad_cast. The shared_ptr from
    // path() ends with this statement, so the reference relies on another owner keeping the object
    // alive.
    return dynamic_cast<acq_clk::AcqClkPathDirectDivision&>(*path());
  }
};

// The average rate of the divider settings as an exact fraction:
// B * m / (divider * m + clkDenom) with m = clkInterval * clkDenom + clkNum.
Rational averageRate(const ClockPathParameters& p) {
  // With clkDenom and clkNum both zero, m would be 0 and the fraction 0/0, which boost::rational
  // rejects by throwing.
  if (p.clkDenom == 0) return Rational(p.baseClock, p.divider);
  // For 30000 Hz, m = 1 * 2 + 1 = 3 and the rate is 200000000 * 3 / (6666 * 3 + 2) = 600000000 /
  // 20000 = 30000. The 64-bit widening is needed because baseClock * m outgrows 32 bits.
  const std::int64_t m = std::int64_t{p.clkInterval} * p.clkDenom + p.clkNum;
  return Rational(std::int64_t{p.baseClock} * m, std::int64_t{p.divider} * m + p.clkDenom);
}

// The fraction of the wanted rate is dropped first, so 1000.9 counts as 1000. For 44100, 200000000
// = 4535 * 44100 + 6500; dividing 44100 and 6500 by their common factor 100 gives 441 and 65, and
// 441 = 6 * 65 + 51 yields interval 6, denominator 65, numerator 51. A rate that divides the clock
// evenly leaves the last three at zero.
TEST_F(DirectDivisionTest, TheDividerSettingsReachTheTruncatedRateExactly) {
  const struct Case {
    float wanted;
    std::uint32_t divider, interval, denominator, numerator;
  } cases[] = {
      {30000.0f, 6666, 1, 2, 1},  {44100.0f, 4535, 6, 65, 51}, {700001.0f, 285, 1, 499715, 200286},
      {100000.0f, 2000, 0, 0, 0}, {1000.9f, 200000, 0, 0, 0},  {1.0f, 200000000, 0, 0, 0},
      {200000000.0f, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.wanted);
    const ClockPathParameters p = direct().calculatePathParameters(c.wanted, false);
    EXPECT_EQ(p.baseClock, 200000000u);
    EXPECT_EQ(p.divider, c.divider);
    EXPECT_EQ(p.clkInterval, c.interval);
    EXPECT_EQ(p.clkDenom, c.denominator);
    EXPECT_EQ(p.clkNum, c.numerator);
    EXPECT_EQ(p.oversampling, 1u);
    const auto truncated = static_cast<std::int64_t>(c.wanted);
    EXPECT_EQ(averageRate(p), Rational(truncated));
    EXPECT_EQ(acq_clk::reachedRate(p), static_cast<double>(truncated));
    double actual = -1.0;
    EXPECT_EQ(path()->calculateSamplingRate(c.wanted, &actual), 0);
    EXPECT_EQ(actual, static_cast<double>(truncated));
  }
}

TEST_F(DirectDivisionTest, TheCycleOfLongerPeriodsHoldsForManyRates) {
  for (const char* base : {"200000000", "125000000", "49152000"}) {
    setBaseClock(base);
    const std::int64_t b = std::stoll(base);
    // Steps through 1, 10, 73, 514 and so on, a spread that mixes rates with and without a
    // remainder.
    for (std::int64_t wanted = 1; wanted <= b; wanted = wanted * 7 + 3) {
      const ClockPathParameters p = direct().calculatePathParameters(static_cast<float>(wanted), false);
      // The calculation receives a float, which holds integers exactly only up to 2^24. The rate
      // 60530410 arrives as 60530408, so the expectation has to start from the rounded value.
      const auto r = static_cast<std::int64_t>(static_cast<float>(wanted));
      ASSERT_EQ(p.divider, static_cast<std::uint32_t>(b / r)) << base << " " << r;
      ASSERT_EQ(averageRate(p), Rational(r)) << base << " " << r;
      // The cycle length is the rate in lowest terms against the remainder. At 200 MHz and 73 Hz
      // the remainder is 2 and g is 1, so the cycle has 73 periods, as in 36 * 2 + 1.
      const std::int64_t g = std::gcd(r, b % r);
      if (p.clkDenom != 0) {
        ASSERT_EQ(std::int64_t{p.clkInterval} * p.clkDenom + p.clkNum, r / g) << base << " " << r;
      }
    }
  }
}

TEST_F(DirectDivisionTest, TheUpdateWritesTheDividersAndTheSkipper) {
  record().SampleRateInfo[0].SampleRate = 30000.0f;
  EXPECT_EQ(path()->updateClockPath(), 0);
  // Register 0x68 takes the divider minus one, 6666 - 1 = 6665; interval, denominator and
  // numerator follow unchanged. The skipper register is written twice, first 0x100000 and then the
  // clock divisor minus one, here 0.
  EXPECT_EQ(registers->writes, (Writes{{0x68, 6665}, {0x6C, 1}, {0x70, 2}, {0x74, 1}, {0x144, 0x100000}, {0x144, 0}}));
  EXPECT_EQ(rings().getRealSampleRate(0), 30000.0);
  EXPECT_EQ(record().SampleRateInfo[0].ClockDivisor, 1u);
  EXPECT_EQ(clock.sleeps, std::vector<std::uint32_t>{2});
  EXPECT_EQ(path()->getAdcConMask(), 0u);
}

TEST_F(DirectDivisionTest, OversamplingRunsTheDividersFasterAndSetsTheSkipper) {
  // Archetype 2 chooses its factor from the oversampling rate.
  identity().setArchetype(2);
  record().AcqProp.OverSampling = 1;
  describe(kDirect,
           "<AcquisitionProperties><AcqProp><OverSamplingSampleRate><ID0>40000</ID0></OverSamplingSampleRate>"
           "</AcqProp></AcquisitionProperties>");
  record().SampleRateInfo[0].SampleRate = 10000.0f;
  EXPECT_EQ(path()->updateClockPath(), 0);
  // The dividers run at 40000 Hz, four times the wanted 10000: 200000000 / 40000 = 5000, written
  // as 4999. The skipper then takes 4 - 1 = 3, at 0xFC for this archetype instead of 0x144.
  EXPECT_EQ(registers->writes, (Writes{{0x68, 4999}, {0x6C, 0}, {0x70, 0}, {0x74, 0}, {0xFC, 0x100000}, {0xFC, 3}}));
  EXPECT_EQ(record().SampleRateInfo[0].ClockDivisor, 4u);
  // The real rate is the one the dividers produce, before the skipper reduces it.
  EXPECT_EQ(rings().getRealSampleRate(0), 40000.0);
}

TEST_F(DirectDivisionTest, ARateOutsideOneHertzToTheBaseClockIsRefused) {
  // The product is needed for the upper bound: 200000001.0f alone rounds to 200000000, which is a
  // valid rate. 0.5 is refused because it truncates to 0.
  for (float wanted : {0.5f, 0.0f, -3.0f, 200000001.0f * 2}) {
    SCOPED_TRACE(wanted);
    record().SampleRateInfo[0].SampleRate = wanted;
    // A marker value shows that a refused update leaves the last real rate in place.
    rings().setRealSampleRate(0, 1234.0);
    EXPECT_EQ(path()->updateClockPath(), ERR_INTERNAL_ERROR);
    EXPECT_TRUE(registers->writes.empty());
    EXPECT_EQ(rings().getRealSampleRate(0), 1234.0);
    double actual = -1.0;
    EXPECT_EQ(path()->calculateSamplingRate(wanted, &actual), ERR_INTERNAL_ERROR);
    EXPECT_EQ(actual, -1.0);
  }
}

TEST_F(DirectDivisionTest, AFailedWriteEndsTheUpdate) {
  record().SampleRateInfo[0].SampleRate = 30000.0f;
  registers->failWrites = {0x70};
  EXPECT_EQ(path()->updateClockPath(), ERR_INTERNAL_ERROR);
  // The simulated board records successful writes only. That 0x74 is missing too shows the update
  // stops at the first failure instead of going on.
  EXPECT_EQ(registers->writes, (Writes{{0x68, 6665}, {0x6C, 1}}));
  // Assigning a new set lets 0x70 succeed again, so all four divider writes get through and the
  // skipper is the one that fails.
  registers->failWrites = {0x144};
  registers->writes.clear();
  EXPECT_EQ(path()->updateClockPath(), ERR_INTERNAL_ERROR);
  EXPECT_EQ(registers->writes.size(), 4u);
}

TEST_F(DirectDivisionTest, TheAnalogOutputBoardAlsoSetsTheOutputSkipper) {
  identity().setArchetype(16);
  record().SampleRateInfo[0].SampleRate = 100000.0f;
  record().SampleRateInfo[1].SampleRate = 50000.0f;
  EXPECT_EQ(path()->updateClockPath(), 0);
  // The output skipper comes last, with the same two-step sequence as the input's: 0x100000, then
  // divisor 1 minus one.
  const Writes tail(registers->writes.end() - 2, registers->writes.end());
  EXPECT_EQ(tail, (Writes{{0xF8, 0x100000}, {0xF8, 0}}));
  EXPECT_EQ(rings().getRealSampleRate(1), 50000.0);
  EXPECT_EQ(record().SampleRateInfo[1].ClockDivisor, 1u);

  registers->writes.clear();
  // Failing the very first divider write must keep the output skipper from being touched as well.
  registers->failWrites = {0x68};
  EXPECT_EQ(path()->updateClockPath(), ERR_INTERNAL_ERROR);
  EXPECT_TRUE(registers->writes.empty());
}

TEST_F(DirectDivisionTest, TheBaseClockComesFromTheSampleRateProperty) {
  const struct Case {
    const char* text;
    std::uint32_t clock;
  } cases[] = {{"100000000", 100000000u}, {"+50000000", 50000000u}, {"abc", 200000000u},
               {"", 200000000u},          {"12x", 200000000u},      {nullptr, 200000000u}};
  // A leading plus sign is accepted, but text with trailing characters such as "12x" is dropped
  // whole and gives the default, not 12.
  for (const Case& c : cases) {
    setBaseClock(c.text);
    EXPECT_EQ(acq_clk::getBaseClock(0), c.clock) << (c.text ? c.text : "(none)");
  }
}

TEST_F(DirectDivisionTest, TheFactoryKnowsItsKeysWithoutRegardToCase) {
  describe("<AcqClkPathType>acqclkpath_DIRECT_division</AcqClkPathType>");
  EXPECT_NE(dynamic_cast<acq_clk::AcqClkPathDirectDivision*>(path().get()), nullptr);
  // Only case is ignored: a missing prefix, a leading space or an unknown name gives no path.
  // path() is asked again after each describe(), since the description decides the type.
  for (const char* key : {"Direct_Division", " AcqClkPath_No_Clock", "AcqClkPath_Legacy_Gen9"}) {
    describe(std::string("<AcqClkPathType>") + key + "</AcqClkPathType>");
    EXPECT_EQ(path(), nullptr) << key;
  }
  describe("<AcqClkPathType>AcqClkPath_No_Clock</AcqClkPathType>");
  ASSERT_NE(dynamic_cast<acq_clk::AcqClkPathNoClock*>(path().get()), nullptr);
  double actual = 0.0;
  // Without a clock the wanted rate comes back as it is, fraction included, where direct division
  // would report 1234.
  EXPECT_EQ(path()->calculateSamplingRate(1234.5f, &actual), 0);
  EXPECT_EQ(actual, 1234.5);
  EXPECT_EQ(path()->updateClockPath(), 0);
  EXPECT_EQ(path()->getAdcConMask(), 0u);
  EXPECT_TRUE(registers->writes.empty());
}

}  // namespace
