// The 43XX_MULTI family's access to a channel's front-end chips.
#include "DeviceUpdater43xxMulti.h"

#include "ApiLog.h"
#include "ErrorMerge.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace device_update {
namespace {

using Trace = korva_trace::NoArgumentsTrace;

// Routes the bus to the channel's port; a positive code ends the
// operation (answered), else it starts the merged result.
bool routeToChannel(Trace& trace, int board, const hs_multi::ChannelRoute& route, int& result) {
  result = korva_trace::logResult(
      trace, i2c_generic::PCA9546::selectChannel(board, route.address, route.busMask, static_cast<int>(route.port)));
  if (result > 0) return false;
  result = mergeErrorCode(0, result);
  return true;
}

// One chip call after the routing.
template <class Call>
int routedCall(const char* name, int board, const hs_multi::ChannelRoute& route, Call call) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, name);
  int result = 0;
  if (!routeToChannel(trace, board, route, result)) return result;
  return mergeErrorCode(result, korva_trace::logResult(trace, call()));
}

// Read (unless skipped), fill, write.
template <std::size_t Bits, class Read, class Write, class Fill>
int routedFill(const char* name, int board, const hs_multi::ChannelRoute& route, const Fill& fill, bool skipRead,
               Read read, Write write) {
  Trace trace(getDevLogger(), 4, __FILE__, __LINE__, name);
  int result = 0;
  if (!routeToChannel(trace, board, route, result)) return result;
  std::bitset<Bits> image;
  if (!skipRead) {
    int data = 0;
    const int rc = korva_trace::logResult(trace, read(&data));
    if (rc != 0) return mergeErrorCode(result, rc);
    image = std::bitset<Bits>(static_cast<unsigned long>(static_cast<std::uint32_t>(data)));
  }
  result = mergeErrorCode(result, korva_trace::logResult(trace, fill(image)));
  return mergeErrorCode(result, korva_trace::logResult(trace, write(image)));
}

}  // namespace

int DeviceUpdater_43XX_MULTI::readTCA6424(const hs_multi::ChannelRoute& route, std::uint32_t& value) const {
  return routedCall("device_update::DeviceUpdater_43XX_MULTI::readTCA6424", board_, route, [&] {
    int data = 0;
    const int rc = i2c_generic::Get_TCA6424_Data24(board_, kMultiTca6424, route.busMask, &data);
    value = rc == 0 ? static_cast<std::uint32_t>(data) & 0xFFFFFFu : 0u;
    return rc;
  });
}

int DeviceUpdater_43XX_MULTI::updateAD5667(const hs_multi::ChannelRoute& route, std::uint32_t first,
                                           std::uint32_t second) const {
  return routedCall("device_update::DeviceUpdater_43XX_MULTI::updateAD5667", board_, route, [&] {
    return AD5XX7::I2C_SetAD5667y(board_, kMultiAd5667, static_cast<int>(route.busMask),
                                  static_cast<std::uint16_t>(first), static_cast<std::uint16_t>(second), true);
  });
}

int DeviceUpdater_43XX_MULTI::updateMCP4725(const hs_multi::ChannelRoute& route, std::uint32_t value) const {
  return routedCall("device_update::DeviceUpdater_43XX_MULTI::updateMCP4725", board_, route, [&] {
    return i2c_generic::Set_MCP4725(board_, kMultiMcp4725, route.busMask, static_cast<std::uint16_t>(value));
  });
}

int DeviceUpdater_43XX_MULTI::updateTPL0401(const hs_multi::ChannelRoute& route, std::uint32_t value) const {
  return routedCall("device_update::DeviceUpdater_43XX_MULTI::updateTPL0401", board_, route, [&] {
    return i2c_generic::I2C_SetTPL0401A(board_, kMultiTpl0401, route.busMask, static_cast<std::uint8_t>(value & 0xFF));
  });
}

int DeviceUpdater_43XX_MULTI::updateTCA6408_1(const hs_multi::ChannelRoute& route, const Fill8& fill) const {
  return routedFill<8>(
      "device_update::DeviceUpdater_43XX_MULTI::updateTCA6408_1", board_, route, fill, false,
      [&](int* data) { return i2c_generic::Get_TCA6408_Data(board_, kMultiTca6408First, route.busMask, data); },
      [&](const std::bitset<8>& image) {
        return i2c_generic::Set_TCA6408_Data(board_, kMultiTca6408First, route.busMask, image);
      });
}

int DeviceUpdater_43XX_MULTI::updateTCA6408_2(const hs_multi::ChannelRoute& route, const Fill8& fill,
                                              bool skipRead) const {
  return routedFill<8>(
      "device_update::DeviceUpdater_43XX_MULTI::updateTCA6408_2", board_, route, fill, skipRead,
      [&](int* data) { return i2c_generic::Get_TCA6408_Data(board_, kMultiTca6408Second, route.busMask, data); },
      [&](const std::bitset<8>& image) {
        return i2c_generic::Set_TCA6408_Data(board_, kMultiTca6408Second, route.busMask, image);
      });
}

int DeviceUpdater_43XX_MULTI::updateTCA6424(const hs_multi::ChannelRoute& route, const Fill24& fill,
                                            bool skipRead) const {
  return routedFill<24>(
      "device_update::DeviceUpdater_43XX_MULTI::updateTCA6424", board_, route, fill, skipRead,
      [&](int* data) { return i2c_generic::Get_TCA6424_Data24(board_, kMultiTca6424, route.busMask, data); },
      [&](const std::bitset<24>& image) {
        return i2c_generic::Set_TCA6424_Data(board_, kMultiTca6424, route.busMask,
                                             static_cast<std::uint32_t>(image.to_ulong()));
      });
}

}  // namespace device_update
