// The answer of the two length entries (string and XML): the length of a
// get's text without terminating NUL, 0 after an error.
#pragma once
#include <cstdint>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "TraceArguments.h"

inline int reportAnswerLength(int result, const std::string& text, int32_t* Len) {
  if (result > 0) {
    *Len = 0;
    return result;
  }
  *Len = static_cast<int32_t>(text.size());
  if (result < 0) KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(result));
  if (isLogWritten(LogCommand)) {
    TraceLineBuffer line;
    korva_trace::appendItem<korva_trace::TraceIntPtr<"int* Len">>(line, Len);
    KORVA_LOG(LogCommand, "{}", line.view());
  }
  return result;
}
