// Everything the 5212_DACC family provides: the init function of the 5212
// dACC boards.
#include "InitFunctionRegistrar.h"
#include "InitKorva5212dAcc.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_5212dACC", &initKorva_5212dACC);

}  // namespace
