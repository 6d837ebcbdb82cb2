// The analog-reference updater of the 41xx boards: the reference voltage
// becomes a calibration PWM code by the board's calibration points.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

#include "ARefCalPwm.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "ErrorMerge.h"
#include "IfUpdateARef.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/UpdaterSignatures.h"

namespace param_update_a_ref {
namespace {

using korva_trace::logResult;

constexpr int kCalPwmBar = 1;
constexpr int kCalPwmRegister = 0x140;
constexpr std::uint32_t kCalPwmMask = 0xFFFFF;  // bits 0..19
constexpr std::uint32_t kVolt = 0x10000;

// The whole text as a number; std::invalid_argument otherwise.
float calVoltage(const char* text) {
  std::size_t used = 0;
  const std::string s(text);
  const float value = std::stof(s, &used);
  if (used != s.size()) throw std::invalid_argument("calibration voltage is not a number: " + s);
  return value;
}

std::int32_t calCode(const char* text) {
  std::size_t used = 0;
  const std::string s(text);
  const long long value = std::stoll(s, &used, 10);
  if (used != s.size() || value < std::numeric_limits<std::int32_t>::min() ||
      value > std::numeric_limits<std::int32_t>::max())
    throw std::invalid_argument("calibration code is not a 32-bit number: " + s);
  return static_cast<std::int32_t>(value);
}

}  // namespace

int parseCalPointNodes(const pugi::xml_node& calMethod, const pugi::xml_node& baseCal, CalPoints& points) {
  for (pugi::xml_node child : calMethod.children()) {
    if (child.type() != pugi::node_element || std::strncmp(child.name(), "ID", 2) != 0) continue;
    const pugi::xml_node partner = baseCal.child(child.name());
    if (!partner) continue;
    // A point whose text is no number is left out (and named in the log):
    // the other points still serve, and too few of them are refused where
    // the points are used.
    try {
      points.emplace(calVoltage(child.child_value()), calCode(partner.child_value()));
    } catch (const std::exception& error) {
      KORVA_LOG(LogOnError, "Calibration point {} skipped: {}", child.name(), error.what());
    }
  }
  return 0;
}

int getCalPoints_4130(int board, int channel, CalPoints& points) {
  korva_trace::CalPointsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "getCalPoints_4130", board, channel, points);
  const auto document = getBoardMgr().part<BoardFacetAccess>(board)->getBaseE2PromXML();
  const pugi::xml_node root = document ? document->document_element() : pugi::xml_node();
  if (!root) return ERR_INTERNAL_ERROR;
  const pugi::xml_node calMethod = root.first_element_by_path("CalMethod/IntRef");
  const pugi::xml_node baseCal = root.first_element_by_path("BaseCal/IntRef");
  if (!calMethod || !baseCal) return ERR_INTERNAL_ERROR;
  return parseCalPointNodes(calMethod, baseCal, points);
}

std::optional<std::int64_t> interpolateCalPwm(const CalPoints& points, float volts) {
  if (points.size() < 2) return std::nullopt;
  if (auto exact = points.find(volts); exact != points.end()) return exact->second;
  auto upper = points.upper_bound(volts);
  if (upper == points.end()) upper = std::prev(upper);    // above the highest: the two highest
  if (upper == points.begin()) upper = std::next(upper);  // below the lowest: the two lowest
  const auto lower = std::prev(upper);
  // The codes' difference is signed, so that tables whose codes fall as the
  // voltage rises interpolate as well as rising ones.
  const double codeStep = static_cast<double>(static_cast<std::int64_t>(upper->second) - lower->second);
  const float voltStep = upper->first - lower->first;
  const double t = codeStep / static_cast<double>(voltStep);
  const double code = lower->second - static_cast<double>(lower->first) * t + static_cast<double>(volts) * t;
  const double rounded = std::round(code);
  if (!std::isfinite(rounded) || rounded < -2147483648.0 || rounded > 4294967295.0) return std::nullopt;
  return static_cast<std::int64_t>(rounded);
}

int Korva41xx::setCalPwm(int board, int code) {
  korva_trace::CalPwmTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "param_update_a_ref::Korva41xx::setCalPwm",
                                 board, code);
  // A code wider than the 20 bits would be cut into another code.
  if (code < 0 || static_cast<std::uint32_t>(code) > kCalPwmMask) return logResult(trace, ERR_INTERNAL_ERROR);
  // This family reports any register failure as an internal error.
  if (writeCalPwmBits(board, kCalPwmRegister, static_cast<std::uint32_t>(code)) != 0)
    return logResult(trace, ERR_INTERNAL_ERROR);
  return 0;
}

int Korva41xx::updateHardware(int board, int channel) {
  korva_trace::BoardChannelLowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "param_update_a_ref::Korva41xx::updateHardware", board, channel);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Call");
  if (channel != 0) return ERR_AREF_CHANNEL_NOT_VALID;
  if (board < 0 || board >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  const BOARD_AREF_CHANNEL_PROP& reference = g_boardProps[board].ARefChnProp;
  // A mode without a reference value (the output switched off, as the
  // board's reset leaves it) has nothing to bring into the hardware: its
  // marker is no voltage to refuse, and every update of the board would fail.
  if (reference.Value.unit == UNIT_NONE_MARKER) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "No reference value in this mode");
    return 0;
  }
  std::int64_t code = 0;
  const int r = referenceCalPwmCode(trace, board, reference, code);
  if (r > 0) return r;
  // The line through the points may reach a code beyond the 20 bits (the
  // listed full scale lies half a step above the DAC's top): the nearest
  // code the DAC holds is written, with the adjusted warning.
  int limited = 0;
  const int result = mergeErrorCode(r, limitCalPwm(trace, code, limited));
  return mergeErrorCode(result, setCalPwm(board, limited));
}

int referenceCalPwmCode(korva_trace::BoardChannelLowerTrace& trace, int board, const BOARD_AREF_CHANNEL_PROP& reference,
                        std::int64_t& code) {
  const VALUEUNIT volts = convertValueUnit(VALUEUNIT{reference.Value.value, reference.Value.unit}, kVolt);
  if (volts.Unit != kVolt) return ERR_INTERNAL_ERROR;
  CalPoints points;
  const int r = logResult(trace, getCalPoints_4130(board, 0, points));
  if (r > 0) return r;
  const std::optional<std::int64_t> interpolated = interpolateCalPwm(points, volts.Val);
  if (!interpolated) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Unable to interpolate CalPWM");
    return ERR_INTERNAL_ERROR;
  }
  code = *interpolated;
  return r;
}

int limitCalPwm(korva_trace::BoardChannelLowerTrace& trace, std::int64_t code, int& limited) {
  limited = static_cast<int>(std::clamp<std::int64_t>(code, 0, kCalPwmMask));
  return limited != code ? logResult(trace, WARNING_AREF_VALUE_ADJUSTED) : 0;
}

int writeCalPwmBits(int board, int reg, std::uint32_t code) {
  std::uint32_t value = 0;
  if (!RtReadRegisterChecked(board, kCalPwmBar, reg, value)) return ERROR_REGISTER_READ_FAILED;
  value = (value & ~kCalPwmMask) | (code & kCalPwmMask);
  return RtWriteRegister(board, kCalPwmBar, reg, value) ? 0 : ERROR_REGISTER_WRITE_FAILED;
}

}  // namespace param_update_a_ref
