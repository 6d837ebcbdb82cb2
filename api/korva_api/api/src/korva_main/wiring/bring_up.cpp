// Board bring-up and the on-board buses: the slot expander of the board
// access layer's slot read, the microcontroller, I2C and temperature back
// ends, the XK27R connector block and the common init functions.
#include <cstdint>
#include <string>

#include "CommonInitFunctions.h"
#include "FamilyInitSteps.h"
#include "I2CTransports.h"
#include "McuAccess.h"
#include "OnBoardChips.h"
#include "TemperatureAccess.h"
#include "WiringUnits.h"
#include "XK27RAccess.h"
#include "korva_core/Seams.h"

namespace korva_driver::wiring {

// The on-board buses and the microcontroller for the board access layer,
// which lies below them: the slot expander of the slot read and the
// back-end slot of the MCU access ("McuType").
void wireOnBoardBuses() {
  namespace s = korva_seams;
  s::initPCA9554.fill([](int board, int hwAddress, uint32_t clock, uint8_t conf, uint8_t polarity) {
    return i2c_generic::PCA9554::InitPCA9554(board, hwAddress, clock, conf, polarity);
  });
  s::getPCA9554.fill([](int board, int hwAddress, uint32_t clock, int reg, uint8_t* input) {
    return i2c_generic::PCA9554::GetPCA9554(board, hwAddress, clock, reg, input);
  });
  mcu_access::registerMcuBackends();
}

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
