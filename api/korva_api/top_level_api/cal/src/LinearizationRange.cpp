// What the range conversions ask of the linearization tables: the RTD
// bounds of a board's table between temperature and resistance, and the
// table steps of the KAD RTD and thermocouple modes (fill, rescale onto the
// adapter, clip to the range, resample to 129 points, keep for the channel).
#include <map>
#include <pugixml.hpp>

#include "AmplifierRange.h"
#include "ApiErrorCodes.h"
#include "BoardFacetAccess.h"
#include "CalFacet.h"
#include "CalPoints.h"
#include "KadAdapterData.h"
#include "KorvaBoardMgr.h"
#include "Linearization.h"
#include "LinearizationSupport.h"
#include "TraceResultLog.h"
#include "ValueText.h"

namespace KorvaLinearization {

using namespace detail;

namespace {

constexpr std::uint32_t kOhm = 0x30000u;
constexpr std::uint32_t kVolt = 0x10000u;
// The KAD RTD adapters excite their sensor with 1.25 mA.
constexpr float kKadExcitationA = 0.00125f;
constexpr std::uint32_t kModeKadBrRtd = 34;
constexpr std::uint32_t kModeKadVRtd = 35;

// A table step's result: positive ends the conversion with 100010 (logged),
// negative is logged as a warning and passed over.
bool stepFailed(int result) {
  korva_trace::logResult(result);
  return result > 0;
}

// The adapter's transfer line in Ohm: input resistance -> output
// resistance (the adapter's physical volts over its 1.25 mA excitation).
bool rtdTransferLine(const IfKADData& adapter, std::map<double, double>& line) {
  VALUEUNIT inputMin{};
  VALUEUNIT inputMax{};
  if (!amplifierrange::getKADInputRange(inputMin, inputMax, adapter.getType()) || !isSameUnitKind(inputMin, kOhm) ||
      !isSameUnitKind(inputMax, kOhm))
    return false;
  line.emplace(convertValueUnit(inputMax, kOhm).Val, adapter.getMaxPhysVal() / kKadExcitationA);
  line.emplace(convertValueUnit(inputMin, kOhm).Val, adapter.getMinPhysVal() / kKadExcitationA);
  return line.size() == 2;
}

// Steps 3 to 5 of the KAD RTD mode: the table's electrical span through
// the adapter's transfer line.
int rescaleOntoRtdAdapter(const IfKADData& adapter, lintable_t& table) {
  std::map<double, double> line;
  if (!rtdTransferLine(adapter, line)) return ERR_INTERNAL_ERROR;
  InterpolationResult top;
  InterpolationResult bottom;
  interpolateLinear(line, top, toBaseUnit(table.maxVal()).Val, false);
  interpolateLinear(line, bottom, toBaseUnit(table.minVal()).Val, false);
  if (!top.valid || !bottom.valid) return ERR_INTERNAL_ERROR;
  return stepFailed(table.rescaleVal({static_cast<float>(bottom.y), kOhm}, {static_cast<float>(top.y), kOhm}))
             ? ERR_INTERNAL_ERROR
             : ERR_NONE;
}

}  // namespace

int rtdElectricalBoundsOfBoard(int board, const BOARD_AI_CHANNEL_PROP& channel, double low, double high,
                               double& electricalLow, double& electricalHigh, double& res0Ohm) {
  const pugi::xml_node root = propertiesElement(board);
  VALUEUNIT res0{0.0f, UNIT_NONE};
  double rLow = electricalLow;
  double rHigh = electricalHigh;
  const int result = TableBaseLinearization::GetRtdElectricalBoundsAt(root, channel, low, high, rLow, rHigh, res0);
  if (result != ERR_NONE) return result;
  // The table's electrical values and its Res0 in Ohm.
  pugi::xml_node table;
  tableElement(root, channel, table);
  const std::uint32_t valUnit = unitFromName(table.attribute("ValUnit").value());
  if (!convertBetween(rLow, valUnit, kOhm, electricalLow) || !convertBetween(rHigh, valUnit, kOhm, electricalHigh))
    return ERR_INTERNAL_ERROR;
  res0Ohm = isSameUnitKind(res0, kOhm) ? convertValueUnit(res0, kOhm).Val : 0.0;
  return ERR_NONE;
}

int rtdPhysicalBoundsOfBoard(int board, const BOARD_AI_CHANNEL_PROP& channel, double low, double high, double& phyLow,
                             double& phyHigh) {
  return TableBaseLinearization::GetRtdPhysicalBounds(channel, board, low, high, phyLow, phyHigh);
}

int kadLinearizedRange(int board, int channel, BOARD_AI_CHANNEL_PROP& record, const IfKADData* adapter) {
  const bool rtd = record.Mode == kModeKadBrRtd || record.Mode == kModeKadVRtd;
  if (rtd && !adapter) return WARNING_AI_MODE_KAD_NO_KAD_DATA;
  lintable_t filled;
  if (stepFailed(TableBaseLinearization::FillLinTableFromXML(record, board, filled))) return ERR_INTERNAL_ERROR;
  if (rtd) {
    if (const int result = rescaleOntoRtdAdapter(*adapter, filled); result != ERR_NONE)
      return korva_trace::logResult(result);
  } else if (adapter &&
             stepFailed(filled.rescaleVal({adapter->getMinPhysVal(), kVolt}, {adapter->getMaxPhysVal(), kVolt}))) {
    return ERR_INTERNAL_ERROR;
  }
  const float offset = inputOffsetOf(record);
  lintable_t clipped;
  if (stepFailed(clipped.clipToRange(filled, {record.RangeMin + offset, record.RangeUnit},
                                     {record.RangeMax + offset, record.RangeUnit})))
    return ERR_INTERNAL_ERROR;
  if (rtd) {
    // The table's resistances scaled to the connected sensor's R0.
    std::string res0Text;
    filled.getAttribute("Res0", res0Text);
    const VALUEUNIT res0 = parseValueUnit(res0Text.c_str());
    if (!isSameUnitKind(res0, kOhm) || res0.Val == 0.0f || !isSameUnitKind(record.SensorRes0, kOhm))
      return ERR_INTERNAL_ERROR;
    const float factor = toBaseUnit(record.SensorRes0).Val / toBaseUnit(res0).Val;
    for (lintable_t::point& p : clipped.points) p.val.Val *= factor;
  }
  lintable_t resampled;
  if (stepFailed(resampled.resample(clipped, kInterpolPointCount))) return ERR_INTERNAL_ERROR;
  const uint32_t unit = rtd ? kOhm : kVolt;
  const float first = convertValueUnit(resampled.points.front().val, unit).Val;
  const float last = convertValueUnit(resampled.points.back().val, unit).Val;
  record.HWRangeMin = rtd ? first * kKadExcitationA : first;
  record.HWRangeMax = rtd ? last * kKadExcitationA : last;
  record.HWInputOffset = 0.0f;
  getBoardMgr().part<BoardFacetAccess>(board)->facet<CalFacet>().setChannelLinTable(channel, std::move(resampled));
  return ERR_NONE;
}

}  // namespace KorvaLinearization
