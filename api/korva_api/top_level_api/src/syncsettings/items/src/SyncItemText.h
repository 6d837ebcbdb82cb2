// The texts the synchronisation getters of both directions write: the
// not-used marker, quantised values as their value, exact values in
// decimal or rational form; and the log line of a failed step.
#pragma once
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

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

// A non-zero result in the developer log (a warning when negative), with
// what answered it.
inline int logged(int result, std::string_view what, std::string_view name) {
  if (result != 0)
    KORVA_LOG(result > 0 ? LogOnError : LogOnWarning, "{} {}: {}", what, name, getErrorConstantText(result));
  return result;
}

}  // namespace sync_item_text
