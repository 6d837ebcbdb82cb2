// Board bring-up and the on-board buses: the microcontroller, I2C and
// temperature back ends, the XK27R connector block and the common init functions.
#include <cstdint>
#include <string>

#include "CommonInitFunctions.h"
#include "FamilyInitSteps.h"
#include "I2CTransports.h"
#include "McuAccess.h"
#include "TemperatureAccess.h"
#include "WiringUnits.h"
#include "XK27RAccess.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

// The microcontroller for the board access layer, which lies below it: the
// back-end slot of the MCU access ("McuType").
void wireOnBoardBuses() { mcu_access::registerMcuBackends(); }

// The board I2C transports and temperature sources of the back ends.
void wireBoardBusBackends() {
  i2c::registerI2CAccessBackend();
  sensors::registerTemperatureAccessBackend();
}

// The XK27R connector block: the back-end slot, and for the peripheral
// EEPROM command the confirmed access and the write of a description.
void wireConnectorBlock() {
  namespace s = korva_seams;
  xk27r::registerXK27RAccessBackend();
  // The peripheral EEPROM command writes through a confirmed access only.
  s::connectorBlockAccessConfirmed.fill([](xk27r::XK27RAccess& access, bool& confirmed) {
    confirmed = access.hasDeviceAccess();
    return 0;
  });
  s::connectorBlockSetDeviceXML.fill([](xk27r::XK27RAccess& access, const std::string& xml, bool& written) {
    written = access.setDeviceXML(xml);
    return 0;
  });
}

// The init functions every family's init sequence may name, registered
// under their table names; each family registers its own from its folder
// (boards/<FAMILY>/src/Registration.cpp) when the library loads.
void wireBringUp() {
  board_init::registerCommonInitFunctions();
  family_init::registerGenericInitFunctions();
}

}  // namespace korva_driver::wiring
