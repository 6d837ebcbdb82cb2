// The developer-log line of a non-zero step result in the board commands:
// its code's text, errors at error severity, warnings at warning severity.
#pragma once
#include "TraceResultLog.h"

namespace board_commands {

// The code, logged through the command's trace scope when it is not 0.
template <class Scope>
int loggedResult(Scope& trace, int code) {
  return korva_trace::logResult(trace, code);
}

// The same for the commands without a trace scope.
inline int loggedResult(int code) { return korva_trace::logResult(code); }

}  // namespace board_commands
