// How the microcontroller steps report a step's result: a positive code is
// an error that ends the sequence, a negative one a warning after which it
// goes on. Both are logged with their text through the trace scope.
#pragma once
#include "TraceResultLog.h"

namespace korva_mcu {

// Logs a non-zero result; true when it ends the sequence.
template <class Scope>
bool stepFailed(Scope& trace, int rc) {
  return korva_trace::logResult(trace, rc) > 0;
}

}  // namespace korva_mcu
