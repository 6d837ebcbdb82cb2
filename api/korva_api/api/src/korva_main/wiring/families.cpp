// The board families: the init functions of their init sequences and their
// AI channel updaters, registered under their table and description names.
#include "ChannelUpdateAI_41xx_xxx.h"
#include "ChannelUpdateAI_41xx_xxx_l1b.h"
#include "InitKorva41xxLv.h"
#include "InitKorva4326dAcc.h"
#include "InitKorva5212dAcc.h"
#include "InitKorva5212dStg.h"
#include "InitKorvaDi64.h"
#include "WiringUnits.h"

namespace korva_driver::wiring {

void wireFamilyInitFunctions() {
  boards_41xx_xxx::registerInitFunctions();
  boards_43xx_acc::registerInitFunctions();
  boards_5212_dacc::registerInitFunctions();
  boards_5212_dstg::registerInitFunctions();
  boards_di64::registerInitFunctions();
}

void wireFamilyAiUpdaters() {
  paramupdateai::registerChannelUpdateAI_41xx_xxx();
  paramupdateai::registerChannelUpdateAI_41xx_xxx_l1b();
}

}  // namespace korva_driver::wiring
