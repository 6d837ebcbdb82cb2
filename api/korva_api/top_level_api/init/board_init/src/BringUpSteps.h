// How the bring-up steps report and combine their results: every step
// runs, a non-zero result is logged with its text through the function's
// trace scope (an error when positive, a warning when negative), and the
// results are combined by merging or by taking the last failed step.
#pragma once
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ErrorMerge.h"
#include "FunctionTraceScope.h"
#include "TraceResultLog.h"

namespace board_init {

template <class Scope>
int logStep(Scope& trace, int rc) {
  return korva_trace::logResult(trace, rc);
}

// The step's result merged into the result so far (mergeErrorCode).
template <class Scope>
void mergeStep(Scope& trace, int& result, int rc) {
  result = mergeErrorCode(result, logStep(trace, rc));
}

// The last failed step's result, except that a warning never replaces an
// earlier error.
constexpr int takeStepResult(int result, int rc) { return (rc == 0 || (result > 0 && rc < 0)) ? result : rc; }

template <class Scope>
void takeStep(Scope& trace, int& result, int rc) {
  result = takeStepResult(result, logStep(trace, rc));
}

}  // namespace board_init
