// The 1-Wire channel selection of the 43xx POWER and SUB boards' DS2482-800.
#include "TEDSHWAccess_43xxpower.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "Ds2482.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace teds {
namespace {

// Points the board's 1-Wire bridge at the line of one AI channel before its TEDS is accessed. Both
// classes share the bridge address and the select write, and differ in how they map a channel
// number to a bridge channel.
constexpr int kBridgeAddress = 0x30;

// Takes the caller's trace by reference, so the result is logged under the prepareHardware call
// that asked for it.
int selectBridgeChannel(korva_trace::TedsHardwareTrace& trace, std::uint32_t board, std::int32_t bus,
                        std::uint32_t bridgeChannel) {
  return korva_trace::logResult(
      trace, i2c_generic::DS2482::OW_WriteRegister(static_cast<int>(board), kBridgeAddress, bus,
                                                   i2c_generic::DS2482::kChannelSelect,
                                                   i2c_generic::DS2482::channelSelectCode(bridgeChannel)));
}

}  // namespace

int TEDSHWAccess_43xxpower::prepareHardware(std::uint32_t board, std::uint32_t channel) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_43xxpower::prepareHardware", static_cast<int>(board),
                                       static_cast<int>(channel));
  // Refused before any bus traffic, so the previous selection stays. The channel is unsigned, so a
  // negative number converted by a caller is refused too.
  if (channel >= kTedsLines) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return selectBridgeChannel(trace, board, getI2CBusMask(board, channel), channel);
}

std::int32_t TEDSHWAccess_43xxpower::getI2CBusMask(std::uint32_t, std::uint32_t) { return kBridgeBus; }

int TEDSHWAccess_43xx_sub::prepareHardware(std::uint32_t board, std::uint32_t channel) {
  korva_trace::TedsHardwareTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "teds::TEDSHWAccess_43xx_sub::prepareHardware", static_cast<int>(board),
                                       static_cast<int>(channel));
  // Wraps instead of refusing: channel 9 selects bridge channel 1, while the trace keeps the 9.
  return selectBridgeChannel(trace, board, getI2CBusMask(board, channel), channel % 8);
}

// Board and channel are ignored, as one bus serves all lines.
std::int32_t TEDSHWAccess_43xx_sub::getI2CBusMask(std::uint32_t, std::uint32_t) { return kBridgeBus; }

}  // namespace teds
