// Everything the 5212_DSTG family provides: the init function of the 5212
// dSTG boards.
#include "InitFunctionRegistrar.h"
#include "InitKorva5212dStg.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_5212dSTG", &initKorva_5212dSTG);

}  // namespace
