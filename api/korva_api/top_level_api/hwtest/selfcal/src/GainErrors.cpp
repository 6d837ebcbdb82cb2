// The composed gain errors of the 4130 LV's divided ranges.
#include "GainErrors.h"

#include <algorithm>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "TraceResultLog.h"
#include "vmpxi_api_codes.h"

namespace korva_41xx_gainerrors {

namespace {

constexpr std::uint32_t kVoltCode = makeUnitCode(UNITKIND_VOLTAGE, 0);
constexpr std::uint32_t kPercentCode = makeUnitCode(UNITKIND_PERCENTAGE, 0);

struct Composition {
  float range;
  float plus;   // added
  float minus;  // subtracted
  float third;  // added
};
// The divided range, then the three measured ranges of its error.
constexpr Composition kCompositions[] = {{100.0f, 10.0f, 0.2f, 2.0f}, {50.0f, 10.0f, 0.2f, 1.0f}};

}  // namespace

// Kind, isMeas() and set value must all match, so an offset case or a gain that is not measured is
// passed over even when its range fits. The first match wins. The pointer still belongs to the
// caller's list, and an empty optional means that no such case exists.
std::optional<const HWChecksAITestTest*> findMeasuredGainTest(const std::vector<HWChecksAITestTest*>& measured,
                                                              const VALUEUNIT& range) {
  const auto it = std::find_if(measured.begin(), measured.end(), [&](const HWChecksAITestTest* test) {
    return test->kind == kHwGain && test->isMeas() && valueUnitEqual(test->setValue, range);
  });
  if (it == measured.end()) return std::nullopt;
  return *it;
}

// Combines three measured percent errors, so their cases must have ended before this one is
// calculated. For the 100 V range with 0.30 % at 10 V, 0.10 % at 0.2 V and 0.05 % at 2 V the
// result is 0.30 - 0.10 + 0.05 = 0.25 %.
int calcGainErrorForRange(HWChecksAITestTest& ptst, const std::vector<HWChecksAITestTest*>& meas_results) {
  const Composition* composition =
      std::find_if(std::begin(kCompositions), std::end(kCompositions), [&](const Composition& c) {
        return valueUnitEqual(ptst.setValue, VALUEUNIT{c.range, kVoltCode});
      });
  if (composition == std::end(kCompositions)) {
    ptst.setFinalState(kStateSetupError, -1);
    return ERR_INTERNAL_ERROR;
  }
  float errors[3] = {};
  const float ranges[3] = {composition->plus, composition->minus, composition->third};
  for (int i = 0; i < 3; ++i) {
    const auto found = findMeasuredGainTest(meas_results, VALUEUNIT{ranges[i], kVoltCode});
    if (!found) {
      KORVA_LOG(LogOnError, "No measured gain of {} V for the {} V range", ranges[i], composition->range);
      ptst.setFinalState(kStateSetupError, -1);
      return korva_trace::logResult(ERR_INTERNAL_ERROR);
    }
    const HWChecksAITestTest& measured = **found;
    const VALUEUNIT percent = convertValueUnit(measured.resultValue, kPercentCode);
    // A measured case that did not pass, or whose result is no percentage, ends this case
    // SetupError. The return value is still ERR_NONE: the case's state carries the failure.
    if (measured.state != kStateTrue || percent.Unit != kPercentCode) {
      ptst.setFinalState(kStateSetupError, -1);
      return ERR_NONE;
    }
    errors[i] = percent.Val;
  }
  ptst.setMeasuredValue(VALUEUNIT{errors[0] - errors[1] + errors[2], kPercentCode});
  return ERR_NONE;
}

}  // namespace korva_41xx_gainerrors
