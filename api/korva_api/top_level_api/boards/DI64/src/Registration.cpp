// Everything the DI64 family provides: the init functions of the digital
// boards (DIO64, DI48) and the identification LED.
#include <memory>

#include "IdLedDi64.h"
#include "InitFunctionRegistrar.h"
#include "InitKorvaDi64.h"

namespace {

KORVA_REGISTER_INIT_FUNCTION("initKorva_DIO64", &initKorva_DIO64);
KORVA_REGISTER_INIT_FUNCTION("initKorva_DI48", &initKorva_DI48);

[[maybe_unused]] const bool kIdLedRegistered =
    idled_board::registerIDLEDUpdate("IdLed_DI64", [](int) -> std::shared_ptr<idled_board::IfIDLEDUpdate> {
      return std::make_shared<idled_board::IDLEDUpdate_DIO8610>();
    });

}  // namespace
