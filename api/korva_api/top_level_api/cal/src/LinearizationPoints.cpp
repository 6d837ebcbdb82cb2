// The interpolation points of a channel: the table points of its range
// (RTD), the 128 points over its electrical span normalised to the range,
// and their write-out into the board's interpolation memory with the
// updater that switches a channel's linearization on or off.
#include <algorithm>
#include <cmath>
#include <limits>
#include <pugixml.hpp>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardRegisters.h"
#include "Linearization.h"
#include "LinearizationSupport.h"
#include "signatures/LinearizationSignatures.h"

namespace KorvaLinearization {

using namespace detail;

namespace {

// RangeMin maps to -0x7FFFFF00 and RangeMax to +0x7FFFFF00.
constexpr double kFullScale = 2147483392.0;
constexpr std::uint32_t kNotSupported = 0x7FFFFC00u;

// A scaled point truncated toward zero and saturated to the int32 range in
// floating point first: a point outside the channel's range may lie beyond
// it (NaN, from an empty range, gives 0).
std::int32_t saturatedPoint(double scaled) {
  if (std::isnan(scaled)) return 0;
  constexpr double lowest = static_cast<double>(std::numeric_limits<std::int32_t>::min());
  constexpr double highest = static_cast<double>(std::numeric_limits<std::int32_t>::max());
  return static_cast<std::int32_t>(std::clamp(std::trunc(scaled), lowest, highest));
}

// Entry j of the memory holds point (j + 64) mod 128.
void toMemoryOrder(const std::int32_t (&byPoint)[kInterpolPointCount], InterpolPoints& memory) {
  for (int j = 0; j < kInterpolPointCount; ++j) memory[j] = byPoint[(j + 64) % kInterpolPointCount];
}

// The channel's range in the table's physical unit.
bool rangeOfTable(const pugi::xml_node& table, const BOARD_AI_CHANNEL_PROP& channel, double& low, double& high) {
  const std::uint32_t unit = physicalUnitOf(table);
  return convertBetween(channel.RangeMin, channel.RangeUnit, unit, low) &&
         convertBetween(channel.RangeMax, channel.RangeUnit, unit, high);
}

}  // namespace

int TableBaseLinearization::CollectRtdPoints(const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel,
                                             RtdPoints& val, RtdPoints& phy, int& count) {
  pugi::xml_node table;
  if (const int result = tableElement(root, channel, table); result != ERR_NONE) return result;
  const pugi::xpath_node_set entries = table.select_nodes("Entry[@PhyVal][@Val]");
  if (entries.empty()) return ERR_TARGET_UNKNOWN;
  double rangeMin = 0.0;
  double rangeMax = 0.0;
  if (!rangeOfTable(table, channel, rangeMin, rangeMax)) return ERROR_AI_RANGE_NOT_VALID;
  double prevVal = 0.0;
  double prevPhy = 0.0;
  int i = 0;
  for (const pugi::xpath_node& node : entries) {
    double p = 0.0;
    double x = 0.0;
    if (!numberAttribute(node.node(), "PhyVal", p) || !numberAttribute(node.node(), "Val", x)) {
      count = 0;
      return 1;
    }
    if (p <= rangeMin) {
      prevVal = x;
      prevPhy = p;
      continue;
    }
    if (p > rangeMax) break;
    if (i == 0) {
      val[0] = prevVal;
      phy[0] = prevPhy;
      i = 1;
    }
    if (i >= kRtdPointCapacity) {
      count = 0;
      return 1;
    }
    val[i] = x;
    phy[i] = p;
    ++i;
    prevVal = x;
    prevPhy = p;
  }
  count = i;
  return ERR_NONE;
}

int TableBaseLinearization::CalcRtdInterpolPoints(const pugi::xml_node& root, const BOARD_AI_CHANNEL_PROP& channel,
                                                  double low, double high, InterpolPoints& points) {
  RtdPoints val{};
  RtdPoints phy{};
  int count = 0;
  std::fill(std::begin(points), std::end(points), 0);
  if (const int result = CollectRtdPoints(root, channel, val, phy, count); result != ERR_NONE) return result;
  if (count == 0) return ERR_TARGET_UNKNOWN;
  pugi::xml_node table;
  double rangeMin = 0.0;
  double rangeMax = 0.0;
  tableElement(root, channel, table);
  rangeOfTable(table, channel, rangeMin, rangeMax);
  const double half = static_cast<float>(rangeMax - rangeMin) * 0.5;
  const double scale = half / kFullScale;
  const double step = (high - low) * 0.0078125;
  std::int32_t byPoint[kInterpolPointCount] = {};
  for (int k = 0; k < kInterpolPointCount; ++k) {
    const double x = low + k * step;
    // A grid point beyond the collected points takes the nearest end.
    double y = x <= val[0] ? phy[0] : phy[count - 1];
    for (int j = 0; j + 1 < count; ++j) {
      if (val[j] <= x && x <= val[j + 1]) {
        y = val[j + 1] == val[j] ? phy[j] : phy[j] + (phy[j + 1] - phy[j]) / (val[j + 1] - val[j]) * (x - val[j]);
        break;
      }
    }
    byPoint[k] = saturatedPoint((y + (half - rangeMax)) / scale);
  }
  toMemoryOrder(byPoint, points);
  return ERR_NONE;
}

int TableBaseLinearization::WriteTableToHW(const lintable_t& table, const BOARD_AI_CHANNEL_PROP& channel, int board,
                                           int hwChannel) {
  const VALUEUNIT hi{channel.RangeMax, channel.RangeUnit};
  const VALUEUNIT lo{channel.RangeMin, channel.RangeUnit};
  const double half = toBaseUnit(subtractValueUnits(hi, lo)).Val * 0.5;
  const double offset = half - toBaseUnit(hi).Val;
  const double scale = half / kFullScale;
  if (table.size() != kInterpolPointCount + 1) return ERR_INTERNAL_ERROR;
  std::int32_t byPoint[kInterpolPointCount] = {};
  for (int i = 0; i < kInterpolPointCount; ++i)
    byPoint[i] = saturatedPoint((toBaseUnit(table.points[i].phy).Val + offset) / scale);
  InterpolPoints memory{};
  toMemoryOrder(byPoint, memory);
  const int result = WriteInterpolPointsToHW(board, hwChannel, memory);
  return result > 0 ? result : ERR_NONE;
}

int WriteInterpolPointsToHW(int board, int hwChannel, const InterpolPoints& points) {
  korva_trace::InterpolPointsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                         "KorvaLinearization::WriteInterpolPointsToHW", board, hwChannel, points);
  if (hwChannel < 0 || hwChannel >= kInterpolHWChannels) return ERR_PARAM_INVALID;
  // The enable bits of the other channels go back with every write: a
  // control word that cannot be read is not written as 0.
  std::uint32_t control = 0;
  if (!RtReadRegisterChecked(board, 1, kInterpolCtrl, control)) return ERR_GET_VALUE;
  const std::uint32_t select = (control & 0xFFu) | (1u << (hwChannel + 8));
  for (int i = 0; i < kInterpolPointCount; ++i) {
    if (i % 8 == 0 && !RtWriteRegister(board, 1, kInterpolCtrl,
                                       (static_cast<std::uint32_t>(i) << 16) | (select & 0xFFFFu) | 0xFF000000u))
      return ERR_SET_VALUE;
    if (!RtWriteRegister(board, 1, kInterpolData + 4 * (i % 8), static_cast<std::uint32_t>(points[i])))
      return ERR_SET_VALUE;
  }
  if (!RtWriteRegister(board, 1, kInterpolCtrl, (1u << hwChannel) | (control & 0xFFu))) return ERR_SET_VALUE;
  return ERR_NONE;
}

int TableBaseLinearization::DefaultUpdater::mapHWChannel(int, int channel, int& hwChannel) {
  hwChannel = channel;
  return ERR_NONE;
}

int TableBaseLinearization::Updater::update(const lintable_t& table, const pugi::xml_node& root,
                                            const BOARD_AI_CHANNEL_PROP& channel, int board, int channelIndex) {
  int hw = -1;
  if (const int result = mapHWChannel(board, channelIndex, hw); result != ERR_NONE) return result;
  const std::uint32_t code = channel.LinearisationTable;
  if (code == 1 || code == kNotSupported) {
    if (hw < 0 || hw >= kInterpolHWChannels) return ERR_PARAM_INVALID;
    std::uint32_t control = 0;
    if (!RtReadRegisterChecked(board, 1, kInterpolCtrl, control)) return ERR_GET_VALUE;
    return RtWriteRegister(board, 1, kInterpolCtrl, control & ~(1u << hw)) ? ERR_NONE : ERR_SET_VALUE;
  }
  if ((code == 2 || code == 3) && channel.Mode == 3) {
    double low = 0.0;
    double high = 0.0;
    VALUEUNIT res0{0.0f, UNIT_NONE};
    if (const int result = TableBaseLinearization::GetRtdElectricalBounds(root, channel, low, high, res0); result > 0)
      return result;
    InterpolPoints points{};
    if (const int result = TableBaseLinearization::CalcRtdInterpolPoints(root, channel, low, high, points); result > 0)
      return result;
    const int result = WriteInterpolPointsToHW(board, hw, points);
    return result > 0 ? result : ERR_NONE;
  }
  if (code >= 2 && code <= 14) return TableBaseLinearization::WriteTableToHW(table, channel, board, hw);
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}

}  // namespace KorvaLinearization
