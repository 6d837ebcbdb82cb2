// The tagged calibration nodes of the 67xx AO output paths and the gain and
// offset of an output channel's FPGA scaling.
//
// The arithmetic is single precision step by step where the register words
// depend on it (a span 0..10 gives the offset 8388607.0, not the
// 8388607.5 of exact arithmetic); this file is built without contraction
// of float operations.
#include "CalAccess_67xxAO.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/SharedSignatures.h"

namespace cal {
namespace {

constexpr int kRecordChannels = 32;
// One DAC code is 2 * range / (2^24 - 1).
constexpr float kDacCodes = 16777215.0f;

bool validChannel(int board, int channel) {
  return board >= 0 && board < kBoardPropCount && channel >= 0 && channel < kRecordChannels;
}

// The first node `path` selects below node. The tags are fixed words of
// ours or the channel's path name, so the query is made from them.
pugi::xml_node firstSelected(const pugi::xml_node& node, const std::string& path) {
  if (!node) return {};
  return node.select_node(path.c_str()).node();
}

const char* unitTag(std::uint32_t unit) {
  switch (unitKindOf(unit)) {
    case UNITKIND_VOLTAGE:
      return "Voltage";
    case UNITKIND_CURRENT:
      return "Current";
    default:
      return "V";
  }
}

}  // namespace

std::string CalAccess_67xxAO::getOutputModeTag(int board, int channel) {
  if (!validChannel(board, channel)) return "HighSpeed";
  return g_boardProps[board].AiChnProp[channel].OutputMode == 1 ? "HighResolution" : "HighSpeed";
}

pugi::xml_node CalAccess_67xxAO::getCalMethodNode(int channel, pugi::xml_node node) {
  return firstSelected(node, "CalMethod/AI_ADC[@Tag='" + getOutputModeTag(board_, channel) + "']");
}

pugi::xml_node CalAccess_67xxAO::getChannelCalNode(int channel, pugi::xml_node node) {
  return firstSelected(node, "AI" + std::to_string(channel) + "/ADC[@Tag='" + getOutputModeTag(board_, channel) + "']");
}

pugi::xml_node CalAccess_67xxAO::getRangeCalNode(int channel, pugi::xml_node node) {
  if (!node) return {};
  const std::uint32_t unit =
      validChannel(board_, channel) ? g_boardProps[board_].AiChnProp[channel].RangeUnit : UNIT_NONE;
  return firstSelected(node, std::string("Range[@Tag='") + unitTag(unit) + "']");
}

int CalAccess_67xxAO::determineCalData(int board, int channel, CalGainOffset& out) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::CalAccess_67xxAO::determineCalData",
                                       board, channel);
  if (!validChannel(board, channel)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const BOARD_PROP& record = g_boardProps[board];
  const BOARD_AI_CHANNEL_PROP& prop = record.AiChnProp[channel];
  const float range = prop.RangeDefNode.Index == -1 ? 0.0f : prop.RangeDefNode.Value;
  const float half = (prop.HWRangeMax - prop.HWRangeMin) * 0.5f;
  const float ratio = range / half;
  const float centre = ((prop.HWRangeMax + prop.HWRangeMin) * 1000.0f) * -0.5f;
  const float centreScaled = centre * -1.0f * ratio;
  if (range == 0.0f || half == 0.0f) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);

  CalGainOffset base;
  int result = getBaseBoardCal(board, channel, base);
  if (result > 0) return korva_trace::logResult(trace, result);
  if (result < 0) korva_trace::logResult(trace, result);
  CalGainOffset con;
  result = getConCal(board, channel, con);
  if (result > 0) return korva_trace::logResult(trace, result);
  if (result < 0) korva_trace::logResult(trace, result);
  CalGainOffset self;
  (void)getBaseBoardSelfCal(board, channel, self);

  const double product = (con.gain * base.gain) * self.gain;
  // A calibration gain of 0 would divide the offset by zero: the registers
  // keep their last sound scaling.
  if (product == 0.0) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const float sumOffset = static_cast<float>(con.offset + base.offset);
  CalGainOffset own;
  (void)getChannelCalGainOffset(record, channel, own);
  const double channelGain = own.gain;
  const float lsb = ((range + range) / kDacCodes) * 1000000.0f / 1000.0f;
  const float x = (static_cast<float>(self.offset) + sumOffset) / lsb;
  const float y = static_cast<float>(product) / ratio;
  out.offset = static_cast<double>(centreScaled / lsb - x / y);
  out.gain = channelGain / static_cast<double>(ratio) * product;
  return 0;
}

}  // namespace cal
