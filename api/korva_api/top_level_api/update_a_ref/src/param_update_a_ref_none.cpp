// The analog-reference updater of boards without an adjustable reference.
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "IfUpdateARef.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_a_ref {

// Succeeds for channel 0 without a hardware write and refuses other channels; the board index is
// traced, not range-checked.
int ARefNone::updateHardware(int board, int channel) {
  korva_trace::BoardChannelLowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "param_update_a_ref::ARefNone::updateHardware", board, channel);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  return channel == 0 ? 0 : ERR_AREF_CHANNEL_NOT_VALID;
}

// The code goes to the trace and no further, so even one wider than 20 bits, which Korva41xx
// refuses, answers 0.
int ARefNone::setCalPwm(int board, int code) {
  korva_trace::CalPwmTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "param_update_a_ref::ARefNone::setCalPwm",
                                 board, code);
  return 0;
}

}  // namespace param_update_a_ref
