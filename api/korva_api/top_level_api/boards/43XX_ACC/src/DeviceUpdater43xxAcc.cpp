// The 43xx ACC family's access to a channel's front-end chips.
#include "DeviceUpdater43xxAcc.h"

#include "ApiLog.h"
#include "ErrorMerge.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace device_update {
namespace {

// Routes the bus to the channel's port; a positive code ends the
// operation (answered), else it starts the merged result.
template <class Trace>
bool routeToChannel(Trace& trace, int board, const DeviceLocation& location, int& result) {
  // The chip addresses used after this are fixed constants, so the multiplexer's address and port
  // in the location decide which channel's chip answers; the access must not come before this
  // selection.
  result =
      korva_trace::logResult(trace, i2c_generic::PCA9546::selectChannel(board, location.muxAddress, location.busMask,
                                                                        static_cast<int>(location.port)));
  // Only a positive code stops here, with result holding the code the caller returns; a negative
  // one is merged into the result and the access goes on.
  if (result > 0) return false;
  result = mergeErrorCode(0, result);
  return true;
}

}  // namespace

// Needs no read first, unlike the expander updates, because value replaces the whole setting and
// there are no neighbouring bits to keep.
int DeviceUpdater_43XX_ACC::updateMCP4725(const DeviceLocation& location, std::uint16_t value) const {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "device_update::DeviceUpdater_43XX_ACC::updateMCP4725");
  int result = 0;
  if (!routeToChannel(trace, board_, location, result)) return result;
  const int written =
      korva_trace::logResult(trace, i2c_generic::Set_MCP4725(board_, kMcp4725Address, location.busMask, value));
  return mergeErrorCode(result, written);
}

// Read, change, write: fill gets the chip's present outputs and alters the bits it cares about.
// With skipRead it starts from all zeros instead, so an output that fill does not set is written
// as 0.
int DeviceUpdater_43XX_ACC::updateTCA6408_2(const DeviceLocation& location, const Fill8& fill, bool skipRead) const {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "device_update::DeviceUpdater_43XX_ACC::updateTCA6408_2");
  int result = 0;
  if (!routeToChannel(trace, board_, location, result)) return result;
  std::bitset<8> image;
  if (!skipRead) {
    int data = 0;
    const int read = korva_trace::logResult(
        trace, i2c_generic::Get_TCA6408_Data(board_, kTca6408SecondAddress, location.busMask, &data));
    // Any nonzero code ends the update here, negative ones included. Going on would hand fill an
    // image of zeros, and the write would clear outputs nobody asked to change.
    if (read != 0) return mergeErrorCode(result, read);
    image = std::bitset<8>(static_cast<unsigned long>(data) & 0xFFu);
  }
  // An error from fill is merged but does not hold back the write, so fill must leave an image fit
  // for the chip even when it reports a failure.
  result = mergeErrorCode(result, korva_trace::logResult(trace, fill(image)));
  const int written = korva_trace::logResult(
      trace, i2c_generic::Set_TCA6408_Data(board_, kTca6408SecondAddress, location.busMask, image));
  return mergeErrorCode(result, written);
}

// Same sequence as updateTCA6408_2 but over 24 outputs, with the same rule that skipRead makes
// fill responsible for the full image.
int DeviceUpdater_43XX_ACC::updateTCA6424(const DeviceLocation& location, const Fill24& fill, bool skipRead) const {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "device_update::DeviceUpdater_43XX_ACC::updateTCA6424");
  int result = 0;
  if (!routeToChannel(trace, board_, location, result)) return result;
  std::bitset<24> image;
  if (!skipRead) {
    int data = 0;
    const int read = korva_trace::logResult(
        trace, i2c_generic::Get_TCA6424_Data24(board_, kTca6424Address, location.busMask, &data));
    if (read != 0) return mergeErrorCode(result, read);
    // Bit n of the data becomes image[n]: 0x000006 gives fill an image with bits 1 and 2 set.
    image = std::bitset<24>(static_cast<unsigned long>(data) & 0xFFFFFFu);
  }
  result = mergeErrorCode(result, korva_trace::logResult(trace, fill(image)));
  // The image has 24 bits, so to_ulong cannot overflow and the narrowing cast loses nothing.
  const int written =
      korva_trace::logResult(trace, i2c_generic::Set_TCA6424_Data(board_, kTca6424Address, location.busMask,
                                                                  static_cast<std::uint32_t>(image.to_ulong())));
  return mergeErrorCode(result, written);
}

}  // namespace device_update
