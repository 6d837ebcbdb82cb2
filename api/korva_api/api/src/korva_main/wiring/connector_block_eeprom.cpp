// EEPROM and firmware maintenance: the EEPROM access of the XK27R connector
// block, over its SC18IM700 bridge.
#include <memory>

#include "SC18IM700E2PRomAccess.h"
#include "WiringUnits.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

void wireConnectorBlockEeprom() {
  korva_seams::makeXK27RE2PRomAccess.fill([](std::shared_ptr<xk27r::E2PRomAccess_XK27R>& access) {
    access = std::make_shared<xk27r::SC18IM700E2PRomAccess>();
    return 0;
  });
}

}  // namespace korva_driver::wiring
