// The excitation limits of the 5212 MULTI front ends.
#include "ExcitationLimits5212Multi.h"

#include <cstdint>
#include <initializer_list>

#include "ApiErrorCodes.h"
#include "Units5212Multi.h"

namespace paramupdateai {
namespace {

using namespace multi5212_units;

// One step of a limit table: an excitation up to `upTo` gets `limit`.
struct LimitStep {
  float upTo;
  float limit;
};

// The current limit (mA) of a voltage by its steps in V, `above` beyond
// the last.
template <class Above>
int currentLimit(const VALUEUNIT& in, VALUEUNIT& out, std::initializer_list<LimitStep> steps, Above above) {
  if (!isVoltage(in)) return ERR_INTERNAL_ERROR;
  const float volts = convertValueUnit(in, kVolt).Val;
  for (const LimitStep& step : steps) {
    if (volts <= step.upTo) {
      out = {step.limit, kMilliAmpere};
      return ERR_NONE;
    }
  }
  out = {above(volts), kMilliAmpere};
  return ERR_NONE;
}

// The voltage limit (V) of a current by its steps in mA, compared in the
// current's own unit.
int voltageLimit(const VALUEUNIT& in, VALUEUNIT& out, std::initializer_list<LimitStep> steps, float above) {
  if (!isCurrent(in)) return ERR_INTERNAL_ERROR;
  for (const LimitStep& step : steps) {
    if (valueUnitLessEqual(in, {step.upTo, kMilliAmpere})) {
      out = {step.limit, kVolt};
      return ERR_NONE;
    }
  }
  out = {above, kVolt};
  return ERR_NONE;
}

}  // namespace

int currentLimitForVoltage_S1(const VALUEUNIT& in, VALUEUNIT& out) {
  return currentLimit(in, out, {{10.0f, 120.0f}, {15.0f, 50.0f}, {20.0f, 40.0f}}, [](float) { return 30.0f; });
}

int currentLimitForVoltage_STD(const VALUEUNIT& in, VALUEUNIT& out) {
  return currentLimit(in, out, {{5.0f, 100.0f}}, [](float volts) { return 500.0f / volts; });
}

int voltageLimitForCurrent_S1(const VALUEUNIT& in, VALUEUNIT& out) {
  return voltageLimit(in, out, {{20.0f, 32.0f}, {60.0f, 15.0f}}, 10.0f);
}

int voltageLimitForCurrent_STD(const VALUEUNIT& in, VALUEUNIT& out) {
  return voltageLimit(in, out, {{20.0f, 24.0f}, {60.0f, 10.0f}}, 5.0f);
}

}  // namespace paramupdateai
