// The composed gain errors of the 4130 LV's divided ranges against hand
// computed sums of the measured errors.
#include <gtest/gtest.h>

#include <vector>

#include "GainErrors.h"
#include "vmpxi_api_codes.h"

namespace {

constexpr std::uint32_t kV = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kMV = makeUnitCode(UNITKIND_VOLTAGE, -3);
constexpr std::uint32_t kPct = makeUnitCode(UNITKIND_PERCENTAGE, 0);

HWChecksAITestTest gainCase(VALUEUNIT range, int operation, float errorPercent = 0.0f, int state = kStateTrue) {
  HWChecksAITestTest test(2, 0, 0);
  test.kind = kHwGain;
  test.operation = operation;
  test.setValue = range;
  test.state = state;
  test.Limit = {1.0f, kPct};
  test.resultValue = {errorPercent, kPct};
  return test;
}

struct Measured {
  std::vector<HWChecksAITestTest> cases;
  std::vector<HWChecksAITestTest*> pointers() {
    std::vector<HWChecksAITestTest*> p;
    for (auto& c : cases) p.push_back(&c);
    return p;
  }
};

TEST(ComposedGainErrors, AgainstHandComputedSums) {
  Measured m{{gainCase({10, kV}, kOperationMeas, 0.1f), gainCase({200, kMV}, kOperationMeas, -0.05f),
              gainCase({2, kV}, kOperationMeas, 0.02f), gainCase({1, kV}, kOperationMeas, 0.02f)}};
  const struct {
    VALUEUNIT range;
    double percent;  // 0.1 - (-0.05) + 0.02
  } cases[] = {{{100, kV}, 0.17}, {{50, kV}, 0.17}, {{50000, kMV}, 0.17}};
  for (const auto& c : cases) {
    HWChecksAITestTest calc = gainCase(c.range, kOperationCalc, 0.0f, kStatePending);
    EXPECT_EQ(korva_41xx_gainerrors::calcGainErrorForRange(calc, m.pointers()), 0);
    EXPECT_NEAR(calc.resultValue.Val, c.percent, 1e-6);
    EXPECT_EQ(calc.state, kStateTrue);
  }
  m.cases[0].resultValue.Val = 1.5f;
  HWChecksAITestTest calc = gainCase({100, kV}, kOperationCalc, 0.0f, kStatePending);
  ASSERT_EQ(korva_41xx_gainerrors::calcGainErrorForRange(calc, m.pointers()), 0);
  EXPECT_EQ(calc.state, kStateOverLimit) << "1.57 % above the 1 % Limit";
}

TEST(ComposedGainErrors, AMissingOrFailedMeasurementIsNoError) {
  const struct {
    int secondState;
    bool withSecond;
    int result;
  } cases[] = {{kStateOverLimit, true, 0}, {kStateSetupError, true, 0}, {kStateTrue, false, ERR_INTERNAL_ERROR}};
  for (const auto& c : cases) {
    Measured m{{gainCase({10, kV}, kOperationMeas, 0.1f), gainCase({2, kV}, kOperationMeas, 0.02f)}};
    if (c.withSecond) m.cases.push_back(gainCase({0.2f, kV}, kOperationMeas, 0.0f, c.secondState));
    HWChecksAITestTest calc = gainCase({100, kV}, kOperationCalc, 0.0f, kStatePending);
    EXPECT_EQ(korva_41xx_gainerrors::calcGainErrorForRange(calc, m.pointers()), c.result);
    EXPECT_EQ(calc.state, kStateSetupError) << c.secondState;
  }
  HWChecksAITestTest other = gainCase({20, kV}, kOperationCalc, 0.0f, kStatePending);
  EXPECT_EQ(korva_41xx_gainerrors::calcGainErrorForRange(other, {}), ERR_INTERNAL_ERROR);
  EXPECT_EQ(other.state, kStateSetupError);
}

}  // namespace
