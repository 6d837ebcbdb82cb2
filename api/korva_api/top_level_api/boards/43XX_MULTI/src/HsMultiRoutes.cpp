// Channel routes, locations and the PWM code of the 43XX_MULTI boards.
#include "HsMultiRoutes.h"

#include <cmath>

#include "BoardProp.h"

namespace hs_multi {
namespace {
constexpr std::uint32_t kVolt = 0x00010000u;
constexpr int kPwmMax = 37;
constexpr std::uint8_t kPwmOutOfRange = 40;
}  // namespace

bool isEightChannelBoard(int board) {
  if (board < 0 || board >= kBoardPropCount) return false;
  return g_boardProps[board].TypeInfo.BaseVersion == 8;
}

bool hasRoute(bool eightChannel, int channel) { return channel >= 0 && channel < (eightChannel ? 8 : 4); }

ChannelRoute getChannelRoute(bool eightChannel, int channel) {
  if (!eightChannel) return {kMuxAddress, kBusLow, static_cast<std::uint32_t>(channel)};
  if (channel % 2 == 0) return {kMuxAddress, kBusLow, static_cast<std::uint32_t>(channel / 2)};
  return {kMuxAddress, kBusHigh, static_cast<std::uint32_t>((channel - 1) / 2)};
}

location_info getLocationInfo(bool eightChannel, int channel) {
  if (!eightChannel) return {0, channel};
  if (channel % 2 == 0) return {0, channel / 2};
  return {1, (channel - 1) / 2 + 4};
}

std::uint8_t voltageToPwmCode(const VALUEUNIT& value) {
  const VALUEUNIT volts = convertValueUnit(value, kVolt);
  if (unitKind(volts) != kVolt) return 0;
  const float v = volts.Val;
  if (v == 0.0f || !std::isfinite(v)) return 0;
  const float n = std::roundf(((v * 0.5f + 2.8f) / 0.147f) / 100.0f * 39.0f);
  // A code above the supply's last step asks for the out-of-range code; a
  // low or negative voltage rests on the lowest step instead of wrapping.
  if (n > static_cast<float>(kPwmMax)) return kPwmOutOfRange;
  if (n <= 0.0f) return 0;
  return static_cast<std::uint8_t>(n);
}

}  // namespace hs_multi
