// The 1-Wire channel selection of the Bresk modules' DS2482-800.
#include "TEDSHWAccess_Bresk.h"

#include "ApiLog.h"
#include "Ds2482.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace teds {
namespace {

// This is the 8-bit form of the address; the transport gets it shifted right by one, as 24 (0x18).
constexpr int kBridgeAddress = 0x30;

}  // namespace

// Selects one port by writing the channel-select register. The code pairs the port with its
// complement, so channel 5 sends 0xA5; channel 11 wraps to port 3 and sends 0xC3.
int TEDSHWAccess_Bresk::prepareHardware(std::uint32_t board, std::uint32_t channel) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_Bresk::prepareHardware", static_cast<int>(board),
                                       static_cast<int>(channel));
  return korva_trace::logResult(
      trace, i2c_generic::DS2482::OW_WriteRegister(static_cast<int>(board), kBridgeAddress, kBridgeBus,
                                                   i2c_generic::DS2482::kChannelSelect,
                                                   i2c_generic::DS2482::channelSelectCode(channel)));
}

std::int32_t TEDSHWAccess_Bresk::getI2CBusMask(std::uint32_t, std::uint32_t) { return kBridgeBus; }

}  // namespace teds
