// What the I2C operations share: whole transfers retried at once up to an
// attempt budget, and the records they write through their trace scope
// ("Call", the result code's text, the retry count).
#pragma once
#include <string_view>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "FunctionTraceScope.h"

namespace korva_i2c {

// Runs `attempt` (int(), 0 on success) until it succeeds, at most
// `attempts` times. Returns 0 or the code of the last failed attempt;
// `failed` counts the failed attempts.
template <class Attempt>
int retryTransfer(int attempts, int& failed, Attempt&& attempt) {
  failed = 0;
  int result = 0;
  for (int i = 0; i < attempts; ++i) {
    result = attempt();
    if (result == 0) return 0;
    ++failed;
  }
  return result;
}

// "Call" at LogFuncCalls.
template <class Scope>
void writeCallRecord(Scope& trace) {
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
}

// The result's text: an error for a positive code, a warning for a negative
// one. Returns the code.
template <class Scope>
int reportResult(Scope& trace, int code) {
  if (code > 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(code));
  } else if (code < 0) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(code));
  }
  return code;
}

// "<text><failed>" at developer-debug level after a success that took
// failed attempts.
template <class Scope>
void reportRetries(Scope& trace, std::string_view text, int failed) {
  if (failed > 0) KORVA_TRACE_LOG(trace, LogDeveloperDebug, "{}{}", text, failed);
}

}  // namespace korva_i2c
