// The fitting operations of a linearization table: clipping to a physical
// range, rescaling the electrical values, resampling at equal electrical
// steps. Expected values are exact or worked out in the case's comment.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "LinTable.h"

namespace {

constexpr uint32_t DegC = 0x80000u, Ohm = 0x30000u, kOhm = 0x30003u, V = 0x10000u, mV = 0x11003u;

lintable_t table(const std::vector<std::pair<float, float>>& pairs, uint32_t phyUnit = DegC, uint32_t valUnit = Ohm) {
  lintable_t t;
  for (const auto& [phy, val] : pairs) t.points.push_back({{phy, phyUnit}, {val, valUnit}});
  return t;
}

std::vector<float> vals(const lintable_t& t) {
  std::vector<float> v;
  for (const auto& p : t.points) v.push_back(p.val.Val);
  return v;
}

std::vector<float> phys(const lintable_t& t) {
  std::vector<float> v;
  for (const auto& p : t.points) v.push_back(p.phy.Val);
  return v;
}

// A PT100-like table: 0 degC 100 Ohm, 100 degC 138.5 Ohm, 200 degC 175.86 Ohm.
const lintable_t kRtd = table({{0.0f, 100.0f}, {100.0f, 138.5f}, {200.0f, 175.86f}});

TEST(LinTableClip, EndsOnTablePointsAddNoPoints) {
  lintable_t clipped;
  ASSERT_EQ(clipped.clipToRange(kRtd, {0.0f, DegC}, {100.0f, DegC}), ERR_NONE);
  EXPECT_EQ(phys(clipped), (std::vector<float>{0.0f, 100.0f}));
  EXPECT_EQ(vals(clipped), (std::vector<float>{100.0f, 138.5f}));
  ASSERT_EQ(clipped.clipToRange(kRtd, {0.0f, DegC}, {200.0f, DegC}), ERR_NONE);
  EXPECT_EQ(clipped.size(), 3u);
}

TEST(LinTableClip, EndsBetweenPointsAreInterpolated) {
  lintable_t clipped;
  // 50 degC: 100 + 38.5 / 2 = 119.25; 150 degC: 138.5 + 37.36 / 2 = 157.18.
  ASSERT_EQ(clipped.clipToRange(kRtd, {50.0f, DegC}, {150.0f, DegC}), ERR_NONE);
  EXPECT_EQ(phys(clipped), (std::vector<float>{50.0f, 100.0f, 150.0f}));
  ASSERT_EQ(clipped.size(), 3u);
  EXPECT_FLOAT_EQ(clipped.points[0].val.Val, 119.25f);
  EXPECT_FLOAT_EQ(clipped.points[2].val.Val, 157.18f);
  EXPECT_EQ(clipped.points[2].val.Unit, Ohm);
}

TEST(LinTableClip, ARangeBeyondTheTableFails) {
  lintable_t clipped = table({{1.0f, 1.0f}});
  EXPECT_EQ(clipped.clipToRange(kRtd, {-10.0f, DegC}, {100.0f, DegC}), ERR_INTERNAL_ERROR);
  EXPECT_EQ(clipped.clipToRange(kRtd, {0.0f, DegC}, {250.0f, DegC}), ERR_INTERNAL_ERROR);
  EXPECT_EQ(clipped.clipToRange(table({{0.0f, 100.0f}}), {0.0f, DegC}, {0.0f, DegC}), ERR_INTERNAL_ERROR);
  // A failed clip keeps what the table held.
  EXPECT_EQ(clipped.size(), 1u);
}

TEST(LinTableRescale, OntoTheCurrentSpanNothingChanges) {
  lintable_t t = kRtd;
  ASSERT_EQ(t.rescaleVal({100.0f, Ohm}, {175.86f, Ohm}), ERR_NONE);
  EXPECT_EQ(vals(t), vals(kRtd));
  // The same span in kOhm is the same span.
  ASSERT_EQ(t.rescaleVal({0.1f, kOhm}, {0.17586f, kOhm}), ERR_NONE);
  EXPECT_EQ(vals(t), vals(kRtd));
}

TEST(LinTableRescale, TheSpanMapsLinearlyIntoThePointsUnits) {
  lintable_t t = table({{0.0f, 0.0f}, {50.0f, 2.5f}, {100.0f, 10.0f}}, DegC, mV);
  // Onto -1..1 V: 0 mV -> -1000 mV, 2.5 mV -> -500 mV, 10 mV -> 1000 mV.
  ASSERT_EQ(t.rescaleVal({-1.0f, V}, {1.0f, V}), ERR_NONE);
  EXPECT_EQ(vals(t), (std::vector<float>{-1000.0f, -500.0f, 1000.0f}));
  EXPECT_EQ(t.points[1].val.Unit, mV);
  lintable_t flat = table({{0.0f, 5.0f}, {1.0f, 5.0f}});
  EXPECT_EQ(flat.rescaleVal({0.0f, Ohm}, {1.0f, Ohm}), ERR_INTERNAL_ERROR);
  lintable_t single = table({{0.0f, 5.0f}});
  EXPECT_EQ(single.rescaleVal({0.0f, Ohm}, {1.0f, Ohm}), ERR_INTERNAL_ERROR);
}

TEST(LinTableResample, EqualStepsOverTheElectricalSpan) {
  // val 0..128 Ohm against phy = 2 x val.
  lintable_t samples;
  ASSERT_EQ(samples.resample(table({{0.0f, 0.0f}, {100.0f, 50.0f}, {256.0f, 128.0f}}), 128), ERR_NONE);
  ASSERT_EQ(samples.size(), 129u);
  for (int i = 0; i <= 128; ++i) {
    EXPECT_EQ(samples.points[i].val.Val, static_cast<float>(i)) << i;
    EXPECT_EQ(samples.points[i].phy.Val, static_cast<float>(2 * i)) << i;
  }
  EXPECT_EQ(samples.points[0].val.Unit, Ohm);
  EXPECT_EQ(samples.points[0].phy.Unit, DegC);
}

TEST(LinTableResample, ASingleStepRoundedUpStillEndsOnTheLastKey) {
  // 0.001 .. 0.04 V: the float step times 128 lies above 0.04 in double.
  const lintable_t source = table({{0.0f, 0.001f}, {100.0f, 0.04f}}, DegC, V);
  const float step = (0.04f - 0.001f) / 128.0f;
  ASSERT_GT(128.0 * step + static_cast<double>(0.001f), static_cast<double>(0.04f)) << "the case shows no rounding";
  lintable_t samples;
  ASSERT_EQ(samples.resample(source, 128), ERR_NONE);
  ASSERT_EQ(samples.size(), 129u);
  EXPECT_EQ(samples.points.back().val.Val, 0.04f);
  EXPECT_FLOAT_EQ(samples.points.back().phy.Val, 100.0f);
}

TEST(LinTableResample, Failures) {
  lintable_t samples;
  EXPECT_EQ(samples.resample(table({{0.0f, 1.0f}}), 128), ERR_PARAM_INVALID);
  EXPECT_EQ(samples.resample(table({{0.0f, 1.0f}, {1.0f, 1.0f}, {2.0f, 2.0f}}), 128), ERR_INTERNAL_ERROR);
  EXPECT_EQ(samples.resample(kRtd, 0), ERR_PARAM_INVALID);
  EXPECT_EQ(samples.size(), 0u);
}

TEST(LinTable, ExtremesAndAttributes) {
  lintable_t mixed = table({{0.0f, 900.0f}, {1.0f, 1.5f}}, DegC, mV);
  mixed.points[1].val.Unit = V;  // 1.5 V is more than 900 mV
  EXPECT_EQ(mixed.maxVal().Val, 1.5f);
  EXPECT_EQ(mixed.minVal().Val, 900.0f);
  EXPECT_EQ(lintable_t{}.maxVal().Unit, UNIT_NONE);
  lintable_t named = kRtd;
  named.attributes["Res0"] = "100 Ohm";
  std::string text = "old";
  EXPECT_TRUE(named.getAttribute("Res0", text));
  EXPECT_EQ(text, "100 Ohm");
  EXPECT_FALSE(named.getAttribute("res0", text));
  EXPECT_EQ(text, "");
}

}  // namespace
