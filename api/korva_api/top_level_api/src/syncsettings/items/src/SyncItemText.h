// The texts the synchronisation getters of both directions write: the
// not-used marker, quantised values as their value, exact values in
// decimal or rational form; and the one log line of a setter that is not
// part of the library yet.
#pragma once
#include <atomic>
#include <optional>
#include <sstream>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "Scalar.h"

namespace sync_item_text {

inline constexpr const char* kNotUsed = "PARAM_NOT_USED";

inline std::string scalarText(const Scalar& value, bool asFraction) {
  std::ostringstream out;
  if (asFraction) out << scalarAsFraction;
  out << value;
  return out.str();
}

// The value the steps stand for, exact, in its unit.
inline std::string stepsText(const std::optional<ScalarSteps>& steps) {
  return steps ? scalarText(steps->toScalar(), false) : std::string(kNotUsed);
}

// Steps x resolution in float arithmetic, six significant digits.
inline std::string stepsText(const std::optional<FloatSteps>& steps) {
  if (!steps) return kNotUsed;
  std::ostringstream out;
  out << scaledCount(*steps);
  return out.str();
}

// 100011 for a setter not built yet; its item is logged once per flag.
inline int notBuiltYet(std::atomic_flag& logged, const char* direction, const char* item) {
  if (!logged.test_and_set())
    KORVA_LOG(LogOnError, "{} setter of \"{}\": {}", direction, item != nullptr ? item : "",
              getErrorConstantText(ERR_FUNCTION_NOT_IMPLEMENTED));
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

}  // namespace sync_item_text
