// The IIR register set-up: the writes of both layouts as a recording
// writer sees them, the cache, the bypass fallbacks and the cascade that
// the written registers describe.
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <limits>
#include <map>
#include <numbers>

#include "ApiErrorCodes.h"
#include "IirFilterHwSetup.h"
#include "iir_reference_table.h"

namespace {

using namespace korva_iir;

// The defaulted comparison lets whole write sequences be compared, so a wrong order fails just
// like a wrong value.
struct Write {
  std::uint32_t offset;
  std::uint32_t value;
  bool operator==(const Write&) const = default;
};

// Stands in for the board. Each write is recorded, also one that is made to fail, and is checked
// for board 2 and bar 1; tests using it therefore have to pass board number 2.
struct Recorder {
  std::vector<Write> writes;
  std::uint32_t failAt = 0xFFFFFFFF;  // offset whose writes fail
  RegisterWriter writer() {
    // The returned function keeps a pointer to this Recorder, so the Recorder must stay in place
    // for as long as the writer is in use.
    return [this](int board, int bar, std::uint32_t offset, std::uint32_t value) {
      EXPECT_EQ(board, 2);
      EXPECT_EQ(bar, 1);
      writes.push_back({offset, value});
      return offset == failAt ? 0 : 1;
    };
  }
};

constexpr std::uint32_t kSelect = 0x200;
constexpr std::uint32_t kBase = 0x400;
constexpr std::uint32_t kDecimation = 0x3FC;

// Stage blocks lie 0x20 apart, at 0x400, 0x420 and so on. That is just enough for the full-rate
// layout, whose last word is at offset 28, so neighbouring stages do not overlap.
IIRRegisterMap stagesMap(std::size_t count) {
  IIRRegisterMap map{kSelect, {}, kDecimation};
  for (std::size_t i = 0; i < count; ++i) map.stageRegisters.push_back(kBase + 0x20 * static_cast<std::uint32_t>(i));
  return map;
}

// The gain is left at the default of IIRFilterParams; tests that need another one set it
// afterwards.
IIRFilterParams filter(int type, int order, double f, double rate) {
  IIRFilterParams p;
  p.enabled = true;
  p.bypass = false;
  p.type = type;
  p.order = order;
  p.freq.f_low = f;
  p.samplingrate = rate;
  return p;
}

// Same order as makeRegisterSetFullRate writes: gain, a1, a2 and control, then the four zeroed
// words. The gain 0x40000000 is 1.0 in Q2.30, and the control word is 0 because the stage is idle.
std::vector<Write> fullRatePassThrough(std::uint32_t base) {
  return {{base, 0x40000000}, {base + 16, 0}, {base + 20, 0}, {base + 24, 0},
          {base + 4, 0},      {base + 8, 0},  {base + 12, 0}, {base + 28, 0}};
}

TEST(IirRegisters, FullRateButterworthLowPass) {
  Recorder rec;
  IIRRegisterSet cache;
  const int channel = 3;
  ASSERT_EQ(UpdateIIRFilter(2, channel, true, kLowPass, filter(1, 2, 250, 1000), stagesMap(1), &cache, rec.writer()),
            ERR_NONE);
  // The Butterworth corner at a quarter of the rate gives a gain of 0.292893, or 0x12BEC333 in
  // Q2.30, an a1 of 0 and an a2 of 0.171573, or 184224972. Channel 3 is selected with the value 8.
  const std::vector<Write> expected = {
      {kSelect, 1u << channel}, {kBase, 0x12BEC333}, {kBase + 16, 0}, {kBase + 20, 184224972}, {kBase + 24, 0x40000000},
      {kBase + 4, 0},           {kBase + 8, 0},      {kBase + 12, 0}, {kBase + 28, 0},         {kSelect, 0}};
  EXPECT_EQ(rec.writes, expected);
  // The cache holds the eight stage entries only; the select and deselect writes are not part of
  // the set.
  EXPECT_EQ(cache.size(), 8u);

  // Unchanged: the cache holds the set, nothing is written.
  rec.writes.clear();
  EXPECT_EQ(UpdateIIRFilter(2, channel, true, kLowPass, filter(1, 2, 250, 1000), stagesMap(1), &cache, rec.writer()),
            ERR_NONE);
  EXPECT_TRUE(rec.writes.empty());

  // Three hardware stages: two pass-through stages follow.
  Recorder three;
  ASSERT_EQ(UpdateIIRFilter(2, channel, true, kLowPass, filter(1, 2, 250, 1000), stagesMap(3), nullptr, three.writer()),
            ERR_NONE);
  ASSERT_EQ(three.writes.size(), 2u + 3 * 8);
  // Skips the select write and the eight writes of the designed stage, and drops the deselect at
  // the end, leaving the sixteen writes of the two idle stages.
  const std::vector<Write> tail(three.writes.begin() + 9, three.writes.end() - 1);
  std::vector<Write> passThrough = fullRatePassThrough(kBase + 0x20);
  const auto second = fullRatePassThrough(kBase + 0x40);
  passThrough.insert(passThrough.end(), second.begin(), second.end());
  EXPECT_EQ(tail, passThrough);
}

TEST(IirRegisters, HighPassControlWordAndDecimatedRatio) {
  Recorder full;
  ASSERT_EQ(UpdateIIRFilter(2, 0, true, kHighPass, filter(1, 2, 10, 1000), stagesMap(1), nullptr, full.writer()),
            ERR_NONE);
  ASSERT_EQ(full.writes.size(), 10u);
  // Index 4 is the control word, after select, gain, a1 and a2. Both top bits are set: stage
  // active and numerator negative.
  EXPECT_EQ(full.writes[4], (Write{kBase + 24, 0xC0000000u}));

  Recorder decimated;
  ASSERT_EQ(UpdateIIRFilter(2, 0, false, kHighPass, filter(1, 2, 10, 1000), stagesMap(2), nullptr, decimated.writer()),
            ERR_NONE);
  // Select, 2 x 4 stage registers, the decimation register, deselect.
  ASSERT_EQ(decimated.writes.size(), 11u);
  // The ratio of -2 times 2^22 is -8388608. The second stage is idle and therefore has the ratio
  // 0, and 10 Hz at a rate of 1000 needs no halving.
  EXPECT_EQ(decimated.writes[3], (Write{kBase + 8, static_cast<std::uint32_t>(-8388608)}));
  EXPECT_EQ(decimated.writes[7], (Write{kBase + 0x20 + 8, 0u}));
  EXPECT_EQ(decimated.writes[9], (Write{kDecimation, 0u}));
}

TEST(IirRegisters, DecimatedBypassAndHalvings) {
  Recorder bypass;
  IIRRegisterSet cache;
  // Both stages are written although no filter runs, each with only the gain at 1.0, and the
  // decimation register goes back to 0. Channel 1 has the select value 2.
  EXPECT_EQ(UpdateIIRFilter_Bypass(2, 1, false, stagesMap(2), &cache, bypass.writer()), ERR_NONE);
  const std::vector<Write> expected = {{kSelect, 2},
                                       {kBase, 0},
                                       {kBase + 4, 0},
                                       {kBase + 8, 0},
                                       {kBase + 12, 0x40000000},
                                       {kBase + 0x20, 0},
                                       {kBase + 0x24, 0},
                                       {kBase + 0x28, 0},
                                       {kBase + 0x2C, 0x40000000},
                                       {kDecimation, 0},
                                       {kSelect, 0}};
  EXPECT_EQ(bypass.writes, expected);

  Recorder halved;
  ASSERT_EQ(UpdateIIRFilter(2, 1, false, kLowPass, filter(0, 2, 1, 100000), stagesMap(2), nullptr, halved.writer()),
            ERR_NONE);
  // The decimation register is the last one before the deselect. Its 8 is the number of halvings
  // that takes 100000 down to 390.625 for a 1 Hz corner.
  EXPECT_EQ(halved.writes.at(halved.writes.size() - 2), (Write{kDecimation, 8u}));
}

// What the stages of a decoded register set do at DC (low-pass) or Nyquist
// (high-pass).
double cascadeGain(const std::vector<Write>& writes, std::size_t stages, bool fullRate, bool highPass) {
  // Keyed by offset, the map keeps the last value written to each register, as the hardware would.
  // The select writes end up in it too but are not read.
  std::map<std::uint32_t, std::int32_t> regs;
  for (const Write& w : writes) regs[w.offset] = static_cast<std::int32_t>(w.value);
  // The value of z^-1 at the point of interest: 1 at DC and -1 at Nyquist, so the response can be
  // computed with real numbers.
  const double u = highPass ? -1.0 : 1.0;
  double h = 1.0;
  for (std::size_t i = 0; i < stages; ++i) {
    const std::uint32_t b = kBase + 0x20 * static_cast<std::uint32_t>(i);
    const double q = 1073741824.0;
    double gain, a1, a2, ratio;
    if (fullRate) {
      gain = regs[b] / q, a1 = regs[b + 16] / q, a2 = regs[b + 20] / q;
      const auto control = static_cast<std::uint32_t>(regs[b + 24]);
      // The full-rate registers hold only the sign of the ratio, so its size of 2 is put back
      // here; a stage without the active bit has the ratio 0.
      ratio = (control & 0x40000000u) ? ((control & 0x80000000u) ? -2.0 : 2.0) : 0.0;
    } else {
      a2 = regs[b] / q, a1 = regs[b + 4] / q, ratio = regs[b + 8] / 4194304.0, gain = regs[b + 12] / q;
    }
    // A ratio of 0 marks an idle stage, which passes its input through. The quadratic would give 1
    // + u * u = 2 there and double the gain for each idle stage.
    const double numerator = ratio == 0.0 ? 1.0 : 1.0 + ratio * u + u * u;
    h *= gain * numerator / (1.0 + a1 * u + a2 * u * u);
  }
  return h;
}

// Order 10 takes five of the six stages, so each run also has at least one idle stage. Odd orders
// check the gain of the first-order stage under the shared numerator. The tolerance leaves room
// for the truncation to Q2.30.
TEST(IirRegisters, WrittenCascadesHaveUnitGain) {
  for (int type : {0, 1}) {
    for (int characteristic : {kLowPass, kHighPass}) {
      for (int order = 1; order <= 10; ++order) {
        for (bool fullRate : {true, false}) {
          SCOPED_TRACE(testing::Message() << type << "/" << characteristic << "/" << order << "/" << fullRate);
          Recorder rec;
          ASSERT_EQ(UpdateIIRFilter(2, 0, fullRate, characteristic, filter(type, order, 100, 1000), stagesMap(6),
                                    nullptr, rec.writer()),
                    ERR_NONE);
          EXPECT_NEAR(std::abs(cascadeGain(rec.writes, 6, fullRate, characteristic == kHighPass)), 1.0, 1e-5);
        }
      }
    }
  }
}

// Order 6 needs three stages where two exist. In the last case the single stage's gain becomes
// 0.292893 * 100 = 29.3, far above the limit of 2.
TEST(IirRegisters, FailuresBypassTheChannel) {
  const struct Case {
    const char* name;
    IIRFilterParams params;
    std::size_t stages;
    bool fullRate;
  } cases[] = {
      {"more designed stages than the hardware has", filter(1, 6, 100, 1000), 2, true},
      {"a Bessel order past the table", filter(0, 11, 100, 1000), 6, true},
      {"Chebyshev", filter(2, 4, 100, 1000), 2, true},
      {"too many halvings", filter(1, 2, 1e-9, 100000), 2, false},
      {"a spread gain whose Q2.30 overflows",
       [] {
         IIRFilterParams p = filter(1, 2, 250, 1000);
         p.gain = 100.0;
         return p;
       }(),
       1, true},
  };
  for (const Case& c : cases) {
    Recorder rec;
    EXPECT_EQ(UpdateIIRFilter(2, 0, c.fullRate, kLowPass, c.params, stagesMap(c.stages), nullptr, rec.writer()),
              ERR_INTERNAL_ERROR)
        << c.name;
    Recorder bypass;
    // The expected writes come from the bypass call itself, with the same stages and layout, so a
    // failed filter must leave exactly the registers of a requested bypass. The error code still
    // has to reach the caller.
    UpdateIIRFilter_Bypass(2, 0, c.fullRate, stagesMap(c.stages), nullptr, bypass.writer());
    EXPECT_EQ(rec.writes, bypass.writes) << c.name;
  }
}

TEST(IirRegisters, AFailedWriteGoesOnAndKeepsTheCache) {
  Recorder rec;
  rec.failAt = kBase + 16;
  // The cached entry differs from any real set, so the write is not skipped, and it must still be
  // there after the failure.
  IIRRegisterSet cache = {{1, 2}};
  EXPECT_EQ(UpdateIIRFilter(2, 0, true, kLowPass, filter(1, 2, 250, 1000), stagesMap(1), &cache, rec.writer()),
            ERR_INTERNAL_ERROR);
  // Select, eight stage words and deselect: the failure at a1, the third write, does not shorten
  // the pass.
  EXPECT_EQ(rec.writes.size(), 10u);
  EXPECT_EQ(cache, (IIRRegisterSet{{1, 2}}));
}

TEST(IirRegisters, FixedPointForms) {
  std::int32_t q = 0;
  EXPECT_TRUE(toQ2_30(1.0, q));
  EXPECT_EQ(q, 0x40000000);
  EXPECT_TRUE(toQ2_30(-2.0, q));
  EXPECT_EQ(q, std::numeric_limits<std::int32_t>::min());
  // 2.0 would be 2^31, one more than an int32 can hold, whereas -2.0 fits as the most negative
  // value.
  EXPECT_FALSE(toQ2_30(2.0, q));
  EXPECT_FALSE(toQ2_30(std::nan(""), q));
  // Each stage takes four entries with the ratio third, hence the indices 2, 6 and 10, and index
  // 12 is the decimation register. The last ratio scales to exactly 1.5 and rounds to 2.
  const std::vector<IIRStageFactors> ratios = {{1.0, 0, 0, 1e6}, {1.0, 0, 0, 2.0}, {1.0, 0, 0, 1.5 / 4194304.0}};
  const IIRRegisterSet set = makeRegisterSetDecimated(ratios, 3, stagesMap(3));
  EXPECT_EQ(set[2].value, 0);  // beyond 32 bits
  EXPECT_EQ(set[6].value, 8388608);
  EXPECT_EQ(set[10].value, 2);  // halves away from zero
  EXPECT_EQ(set[12], (IIRRegisterWrite{kDecimation, 3}));
}

}  // namespace
