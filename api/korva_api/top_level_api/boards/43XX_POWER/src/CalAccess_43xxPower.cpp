// The 43xx POWER calibration access: the SUB module branches of the FPGA
// scaling, the fixed hardware range of ADC mode 1, the calibration method
// by ADC tag and the shunt question of a current-transducer module.
#include "CalAccess_43xxPower.h"

#include <fmt/format.h>

#include <charconv>
#include <string>
#include <system_error>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "BoardProp.h"
#include "CalPoints.h"
#include "CalUpdaterSubCT.h"
#include "CalUpdaterSubXV.h"
#include "ErrorMerge.h"
#include "FpgaLinearScaling.h"
#include "KorvaBoardMgr.h"
#include "ScalingRegisters.h"
#include "SubModuleCalData.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/SharedSignatures.h"

namespace cal {
namespace {

constexpr int kRecordChannels = 32;
constexpr int kCurrentTransducer = 13;
// ADC mode 1 converts through the fixed 10 V range.
constexpr int kFixedRangeAdcMode = 1;
constexpr _sValNode kFixedRangeNode{0, 10.0f};
// One step of the 24-bit converter over the displayed span, in millionths.
constexpr double kConverterSteps = 16777215.0;

bool validChannel(int board, int channel) {
  if (board < 0 || board >= kBoardPropCount || channel < 0 || channel >= kRecordChannels) return false;
  return static_cast<std::uint32_t>(channel) < g_boardProps[board].FeatureInfo.Board.MaxChannelCountAI;
}

// The channel's template of that number in the board's AI TEDS extension
// document; empty when there is none.
pugi::xml_node moduleTemplate(int board, int channel, int number) {
  const pugi::xml_document* teds = getBoardMgr().part<BoardFacetAccess>(board)->getAITEDSExXML();
  if (!teds || !teds->document_element()) return {};
  return teds->document_element()
      .select_node(fmt::format("AI{}/TEDSData/TEDSInfo/Template[@Number={}]", channel, number).c_str())
      .node();
}

// The channel's offset compensation in its range unit; 0 unless it has a
// unit of the range's kind.
double offsetCompensationInRangeUnit(const BOARD_AI_CHANNEL_PROP& record) {
  const VALUEUNIT& compensation = record.OffsetCompensation;
  if (!isValidValueUnit(compensation) || !isSameUnitKind(compensation, record.RangeUnit)) return 0.0;
  return static_cast<double>(convertValueUnit(compensation, record.RangeUnit).Val);
}

}  // namespace

int CalAccess_43xxPower::writeCalData(int board, int channel) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "cal::CalAccess_43xxPower::writeCalData",
                                       board, channel);
  KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "Call");
  if (!validChannel(board, channel)) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  for (const int number : {55, 56, 57}) {
    const pugi::xml_node templ = moduleTemplate(board, channel, number);
    if (!templ) continue;
    if (number != 57) return writeCalDataSubGeneric(board, channel, templ);
    // The updaters work on the record as it is now.
    const BOARD_AI_CHANNEL_PROP record = g_boardProps[board].AiChnProp[channel];
    if (readAmplifierType(templ) == kCurrentTransducer) {
      sub_ct::CalUpdaterSubCT updater(board, channel, record, offsetCompensationInRangeUnit(record));
      return updater.update(templ);
    }
    sub_xv::CalUpdaterSubXV updater(board, channel, record);
    return updater.update(templ);
  }
  return CalAccessBase::writeCalData(board, channel);
}

int CalAccess_43xxPower::writeCalDataSubGeneric(int board, int channel, const pugi::xml_node& templateNode) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "cal::CalAccess_43xxPower::writeCalDataSubGeneric", board, channel);
  double adcMin = 0.0, adcMax = 0.0, displayedMin = 0.0, displayedMax = 0.0;
  if (!readModuleValue(templateNode, "AdcMinValue", adcMin) || !readModuleValue(templateNode, "AdcMaxValue", adcMax) ||
      !readModuleValue(templateNode, "AdcDisplayedMinValue", displayedMin) ||
      !readModuleValue(templateNode, "AdcDisplayedMaxValue", displayedMax))
    return korva_trace::logResult(trace, ERROR_TEDS_DATA_INVALID);

  TwoPointLine module{1.0, 0.0};
  const int line = calcTwoPointGainOffset(displayedMin, displayedMax, adcMin, adcMax, module);
  if (line > 0) return korva_trace::logResult(trace, line);
  CalGainOffset own;
  getChannelCalGainOffset(g_boardProps[board], channel, own);
  // A module line or a channel gain of 0 has no inverse: the scaling would
  // divide by it.
  if (module.gain == 0.0 || own.gain == 0.0) return korva_trace::logResult(trace, ERR_PARAM_INVALID);

  const double inverse = 1.0 / module.gain;
  const auto gain = static_cast<float>(own.gain * inverse);
  const auto moduleOffset = static_cast<float>(module.offset * inverse * 1000.0);
  const auto stepMicro = static_cast<float>((displayedMax - displayedMin) / kConverterSteps * 1000000.0);
  const float offset = CalcScaledOffset(0.0f, 0.0f, 0.0f, moduleOffset, static_cast<float>(own.offset),
                                        static_cast<float>(inverse), static_cast<float>(own.gain), stepMicro);

  const std::uint32_t offsetRegister = fpga_linear_scaling::determineOffsetRegisterVal(offset);
  std::uint32_t gainRegister = 0;
  const int gainResult =
      korva_trace::logResult(trace, fpga_linear_scaling::determineGainRegisterVal(board, gain, &gainRegister));
  // A gain the register cannot hold is no scaling to write.
  if (gainResult > 0) return gainResult;
  int result = mergeErrorCode(0, gainResult);
  return writeScalingRegisters(*this, trace, board, channel, gainRegister, offsetRegister, result);
}

int CalAccess_43xxPower::getHWRangeNode(int nBoardNo, int nChannelNo, int source, _sValNode& valNode) {
  valNode.index = -1;
  if (!validChannel(nBoardNo, nChannelNo)) return ERR_INTERNAL_ERROR;
  if (g_boardProps[nBoardNo].AiChnProp[nChannelNo].AdcMode == kFixedRangeAdcMode) {
    valNode = kFixedRangeNode;
    return 0;
  }
  return CalAccessBase::getHWRangeNode(nBoardNo, nChannelNo, source, valNode);
}

pugi::xml_node CalAccess_43xxPower::getCalMethodNode(int channel, pugi::xml_node node) {
  return getCalMethodNodeByTag(channel, node);
}

bool CalAccess_43xxPower::usesShunt(int board, int channel) {
  if (board < 0 || board >= kBoardPropCount) return true;
  return readAmplifierType(moduleTemplate(board, channel, 57)) != kCurrentTransducer;
}

int CalAccess_43xxPower::readAmplifierType(const pugi::xml_node& templateNode) {
  if (!templateNode) return -1;
  const std::string text = templateNode.select_node("Property[@Name='AmplifierType']").node().text().get();
  const char* first = text.data();
  const char* last = text.data() + text.size();
  // from_chars takes a minus sign but no plus.
  if (first != last && *first == '+' && last - first > 1 && first[1] != '-') ++first;
  int value = -1;
  const auto [end, error] = std::from_chars(first, last, value);
  if (error != std::errc() || end != last || first == last) return -1;
  return value;
}

}  // namespace cal
