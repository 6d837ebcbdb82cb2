// The analog reference of the 5212 dSTG ("ARefUpdate_DSTG"): the 5212
// dACC's reference expander, except that while AI channel 0 measures the
// excitation current the byte is the level code alone (the expander's mode
// bits then route that current).
#pragma once
#include "ARefUpdater_DAcc.h"

namespace param_update_a_ref {

class KorvaDStg final : public KorvaDAcc {
 protected:
  const char* traceName() const override;
  bool levelCodeAlone(int board) const override;
};

}  // namespace param_update_a_ref
