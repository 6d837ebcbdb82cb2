// Everything the 43XX_ACC family provides: the init function of the 4326
// dACC boards.
#include "InitFunctionRegistrar.h"
#include "InitKorva4326dAcc.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_4326dACC", &initKorva_4326dACC);

}  // namespace
