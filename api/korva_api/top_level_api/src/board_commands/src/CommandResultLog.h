// The developer-log line of a non-zero step result in the board commands:
// its code's text, errors at error severity, warnings at warning severity.
#pragma once
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "FunctionTraceScope.h"

namespace board_commands {

// The code, logged through the command's trace scope when it is not 0.
template <class Scope>
int loggedResult(Scope& trace, int code) {
  if (code > 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(code));
  } else if (code < 0) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(code));
  }
  return code;
}

// The same for the commands without a trace scope.
inline int loggedResult(int code) {
  if (code > 0) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(code));
  } else if (code < 0) {
    KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(code));
  }
  return code;
}

}  // namespace board_commands
