// Everything the DI64 family provides: the init functions of the digital
// boards (DIO64, DI48).
#include "InitFunctionRegistrar.h"
#include "InitKorvaDi64.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_DIO64", &initKorva_DIO64);
KORVA_REGISTER_INIT_FUNCTION("initKorva_DI48", &initKorva_DI48);

}  // namespace
