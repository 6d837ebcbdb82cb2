// Special corrections of the current-shunt path and the excitation
// monitors, the internal shunt of a bridge channel, and the shared small
// calculations of the AI updaters.
#include "SpecialCorrections.h"

#include <cmath>
#include <string>

#include "AiCalSupport.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "ChannelPropSupport.h"
#include "KorvaBoardMgr.h"
#include "ValueText.h"
#include "XMLSupport.h"
#include "signatures/UpdaterSignatures.h"
#include "xpugi/text.h"

namespace paramupdateai {
namespace {

using namespace detail;

// The number at "BaseCal/AI<channel>/<rest>" of the board's base EEPROM
// document, or `neutral`.
float correctionAt(int board, int channel, const std::string& rest, float neutral) {
  const std::shared_ptr<pugi::xml_document> document = getBoardMgr().part<BoardFacetAccess>(board)->getBaseE2PromXML();
  if (!document) return neutral;
  const std::string path = "BaseCal/AI" + std::to_string(channel) + "/" + rest;
  const pugi::xpath_node node = FindNode(document->document_element(), path);
  double value = 0.0;
  if (!node || !detail::readWholeNumber(xpugi::getText(node), value)) return neutral;
  return static_cast<float>(value);
}

float traced(const char* name, int board, int channel, const char* rest, float neutral) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, name, channel);
  return correctionAt(board, channel, rest, neutral);
}

}  // namespace

float GetSpecialGainCurrentShunt(int board, int channel) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "paramupdateai::GetSpecialGainCurrentShunt",
                                    channel);
  constexpr float kNeutral = 1.0f;
  if (board < 0 || board >= kBoardPropCount || channel < 0 || channel >= kAiChannels) return kNeutral;
  const BOARD_AI_CHANNEL_PROP& record = g_boardProps[board].AiChnProp[channel];
  // An external shunt carries no correction of the board.
  if (record.ShuntType != 0) return kNeutral;
  const std::shared_ptr<pugi::xml_document> document = getBoardMgr().part<BoardFacetAccess>(board)->getBaseE2PromXML();
  if (!document) return kNeutral;
  _sValNode shunt;
  const float ohm = convertValueUnit(record.ShuntResistance, kOhm).Val;
  if (GetXMLNodeEqual(document->document_element(), "CalMethod/ShuntRes", ohm, &shunt) != ERR_NONE) return kNeutral;
  return correctionAt(board, channel, "ShuntRes/ID" + std::to_string(shunt.index) + "/CorrFactor", kNeutral);
}

float GetSpecialGainExcCurMon(int board, int channel) {
  return traced("paramupdateai::GetSpecialGainExcCurMon", board, channel, "ExcCurMonitor/Gain", 1.0f);
}

float GetSpecialGainExcVoltMon(int board, int channel) {
  return traced("paramupdateai::GetSpecialGainExcVoltMon", board, channel, "ExcVoltMonitor/Gain", 1.0f);
}

float GetSpecialOffsetExcCurMon(int board, int channel) {
  return traced("paramupdateai::GetSpecialOffsetExcCurMon", board, channel, "ExcCurMonitor/Offset", 0.0f);
}

float GetSpecialOffsetExcVoltMon(int board, int channel) {
  return traced("paramupdateai::GetSpecialOffsetExcVoltMon", board, channel, "ExcVoltMonitor/Offset", 0.0f);
}

ShuntCalculation calculateShunt(const BOARD_AI_CHANNEL_PROP& record, const std::optional<VALUEUNIT>& excitation) {
  ShuntCalculation out{{0.0f, kNoUnit}, {0.0f, kNoUnit}, {0.0f, kNoUnit}, {0.0f, kNoUnit}, {0.0f, kNoUnit}, 0};
  const auto notUsed = [&out] {
    const VALUEUNIT marker{static_cast<float>(PROP_MARKER_NOT_SUPPORTED), kNoUnitMarker};
    out = {marker, marker, marker, marker, marker, WARNING_AI_SHUNTRESISTANCE_NOT_USED};
    return out;
  };
  const VALUEUNIT channelExcitation{record.Excitation, record.ExcitationUnit};
  if (record.ExcitationNotUsed || isPropertyMarkerValue(record.BridgeResistance) ||
      isPropertyMarkerValue(record.ShuntTarget.Val)) {
    return notUsed();
  }
  // The shunt detunes a bridge fed by a voltage; a current excitation, or
  // no excitation or bridge at all, has no shunt to compute.
  if (unitKind(channelExcitation) != kVolt) return notUsed();
  const double u = toBaseUnit(channelExcitation).Val;
  const double r = record.BridgeResistance;
  if (!(u > 0.0) || !(r > 0.0) || !std::isfinite(u) || !std::isfinite(r)) return notUsed();
  const double target = convertValueUnit(record.ShuntTarget, kMilliVoltPerVolt).Val * 0.001;
  const double minimum = r * 9.999999999999999e-6 / (2.0 * u);
  const double maximum = r * 7.5e-5 / (2.0 * u);
  double used = target;
  std::int32_t code = 0;
  if (minimum > used) {
    used = minimum, code = WARNING_AI_SHUNTRESISTANCE_ADJUSTED;
  } else if (used > maximum) {
    used = maximum, code = WARNING_AI_SHUNTRESISTANCE_ADJUSTED;
  }
  double v = u;
  if (excitation) {
    if (unitKind(*excitation) != kVolt) return notUsed();
    v = 2.0 * toBaseUnit(*excitation).Val;
  }
  const double k = used + 0.5;
  const double shunt = (k - 1.0) * r / (1.0 - 2.0 * k);
  const double current = (1.0 - k) / shunt * v * 1000000.0;
  if (!(shunt > 0.0) || !std::isfinite(shunt) || !std::isfinite(current)) return notUsed();
  out.minimumTarget = {static_cast<float>(minimum * 1000.0), kMilliVoltPerVolt};
  out.maximumTarget = {static_cast<float>(maximum * 1000.0), kMilliVoltPerVolt};
  out.usedTarget = convertValueUnit({static_cast<float>(used * 1000.0), kMilliVoltPerVolt}, record.ShuntTarget.Unit);
  out.resistance = {static_cast<float>(shunt), kOhm};
  out.current = {static_cast<float>(current), kMicroAmpere};
  out.code = code;
  return out;
}

namespace {
// Toward zero; 0 for NaN, the 64-bit limits beyond them.
std::int64_t truncatedToInt64(double y) {
  if (std::isnan(y)) return 0;
  if (y >= 9223372036854775807.0) return INT64_MAX;
  if (y <= -9223372036854775808.0) return INT64_MIN;
  return static_cast<std::int64_t>(y);
}
}  // namespace

std::int64_t interpolateLinear(double x1, double x2, double y1, double y2, float x) {
  double y = y1;
  if (x1 != x2) {
    const double m = (y1 - y2) / (x1 - x2);
    y = y2 - m * x2 + m * static_cast<double>(x);
  }
  return truncatedToInt64(y);
}

std::int64_t interpolateCalValue(double x_q, double x_p, double y_q, double y_p, double x) {
  if (x_q == x_p) return truncatedToInt64(y_p);
  return truncatedToInt64(y_p + (y_q - y_p) / (x_q - x_p) * (x - x_p));
}

bool isSpecialAIMode(std::uint32_t mode) {
  return (mode >= 13 && mode <= 49) || mode == 53 || mode == 57 || mode == 59;
}

}  // namespace paramupdateai
