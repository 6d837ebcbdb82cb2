// How the microcontroller steps report a step's result: a positive code is
// an error that ends the sequence, a negative one a warning after which it
// goes on. Both are logged with their text through the trace scope.
#pragma once
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "FunctionTraceScope.h"

namespace korva_mcu {

// Logs a non-zero result; true when it ends the sequence.
template <class Scope>
bool stepFailed(Scope& trace, int rc) {
  if (rc > 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(rc));
    return true;
  }
  if (rc < 0) KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(rc));
  return false;
}

}  // namespace korva_mcu
