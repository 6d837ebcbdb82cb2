// The 43xx POWER boards' analog reference: nothing to set.
#include "ARefUpdater_43xxPower.h"

#include "ApiLog.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_a_ref {

// The board and channel numbers serve only the trace; neither is checked here, so an invalid one
// also answers 0.
int Korva43xxPowerFamily::updateHardware(int board_no, int channel_no) {
  korva_trace::BoardChannelLowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "param_update_a_ref::Korva43xxPowerFamily::updateHardware", board_no,
                                            channel_no);
  return 0;
}

// Unlike updateHardware it opens no trace, and any value is accepted and dropped.
int Korva43xxPowerFamily::setCalPwm(int, int) { return 0; }

}  // namespace param_update_a_ref
