// The pure choices of the 43xx families' shared filter steps: the analog
// low-pass that follows the IIR low-pass, at the edges of its bands, and
// the delay "iirfilter_delay" reports (10^5 / fc times the prototype's
// constant, plus 1000 ns).
#include <gtest/gtest.h>

#include <cstdint>

#include "Filters43xx.h"

namespace {

korva_iir::IIRFilterParams active(double corner, int type = 0, int order = 4) {
  korva_iir::IIRFilterParams params;
  params.enabled = true;
  params.bypass = false;
  params.freq.f_low = corner;
  params.type = type;
  params.order = order;
  return params;
}

TEST(Filters43xx, TheAnalogLowPassFollowsTheIirCorner) {
  const struct Case {
    double corner;
    float chosen;
  } cases[] = {{20000, 100000}, {30000, 100000},  {30000.5, 500000},
               {40000, 500000}, {167000, 500000}, {167000.5, 2000000}};
  for (const Case& c : cases) EXPECT_EQ(paramupdateai::lowPassFor(active(c.corner)), c.chosen) << c.corner;
  korva_iir::IIRFilterParams bypass = active(1000);
  bypass.bypass = true;
  EXPECT_EQ(paramupdateai::lowPassFor(bypass), 2000000.0f);
  korva_iir::IIRFilterParams off = active(1000);
  off.enabled = false;
  EXPECT_EQ(paramupdateai::lowPassFor(off), 2000000.0f);
}

TEST(Filters43xx, TheDelayOfTheIirLowPass) {
  // 100000 / 1000 * 3363 + 1000 and 100000 / 500 * 2250 + 1000.
  EXPECT_EQ(paramupdateai::effectiveFilterDelay(active(1000, 0, 4)), 337300u);
  EXPECT_EQ(paramupdateai::effectiveFilterDelay(active(500, 1, 2)), 451000u);
  // A type without a delay formula: the converter's 1000 ns only.
  EXPECT_EQ(paramupdateai::effectiveFilterDelay(active(1000, 2, 4)), 1000u);
  korva_iir::IIRFilterParams bypass = active(1000);
  bypass.bypass = true;
  EXPECT_EQ(paramupdateai::effectiveFilterDelay(bypass), 0x7FFFFC00u);
}

}  // namespace
