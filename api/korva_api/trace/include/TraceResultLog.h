// A step's non-zero result code in the developer log with the code's text:
// errors (positive codes) at error severity, warnings (negative codes) at
// warning severity; 0 writes nothing. The scope form writes the line
// through the function's trace scope, so it follows the scope's entry text.
#pragma once
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "FunctionTraceScope.h"

namespace korva_trace {

// Answers `code`.
template <class Scope>
int logResult(Scope& trace, int code) {
  if (code > 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(code));
  } else if (code < 0) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(code));
  }
  return code;
}

// The same for code without a trace scope.
inline int logResult(int code) {
  if (code > 0) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(code));
  } else if (code < 0) {
    KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(code));
  }
  return code;
}

}  // namespace korva_trace
