// The analog reference of the 43xx POWER boards ("ARefUpdate_43xx_POWER"):
// the boards have no adjustable reference, so an update touches nothing.
#pragma once
#include "IfUpdateARef.h"

namespace param_update_a_ref {

class Korva43xxPowerFamily final : public IfUpdateARef {
 public:
  // 0, no hardware access, whatever the settings.
  int updateHardware(int board_no, int channel_no) override;
  // 0, nothing written.
  int setCalPwm(int board_no, int val) override;
};

}  // namespace param_update_a_ref
