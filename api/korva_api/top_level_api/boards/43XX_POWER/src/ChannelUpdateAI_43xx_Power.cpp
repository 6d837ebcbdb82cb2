// The AI channel updater of the 43xx POWER boards: range bit, SUB module,
// ADC mode, convert skip and the analog low-pass of the expander channels.
// The digital filters and the sample delay are in PowerDigitalFilters.cpp,
// the trims in PowerTrims.cpp.
#include "ChannelUpdateAI_43xx_Power.h"

#include <fmt/format.h>

#include <boost/algorithm/hex.hpp>
#include <cmath>
#include <limits>
#include <memory>
#include <pugixml.hpp>
#include <stdexcept>
#include <string>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardRings.h"
#include "CalAccess.h"
#include "ErrorMerge.h"
#include "ExcitationCalculator.h"
#include "FrontEnd43xx.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "ParamUpdateAISub.h"
#include "PowerFamilyHelpers.h"
#include "PowerMarkers.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"
#include "xpugi/text.h"

namespace paramupdateai {

using namespace power_markers;

namespace {

constexpr std::uint32_t kBar1 = 1;
constexpr std::uint32_t kRegRange = 0xF4;
constexpr std::uint32_t kRegConvertSkipMode = 0x304;
constexpr std::uint32_t kRegConvertSkip = 0x308;
constexpr std::uint32_t kRegAdcMode = 0x310;
constexpr std::uint32_t kLowPassBit = 0x10000;
constexpr double kLowPassSwitchHz = 1000000.0;

std::uint32_t laneMask(int lane) { return 0xFFu << (8 * lane); }

// A ratio rounded up, as an int; 0 for anything that is no positive int.
int ceilToInt(double value) {
  const double up = std::ceil(value);
  if (!(up >= 1.0) || up > static_cast<double>(std::numeric_limits<int>::max())) return 0;
  return static_cast<int>(up);
}

}  // namespace

int calculateAdcDecimation(double rate, double adcMaxRate, double adcClockRate, bool oversampling, bool adcMaxIs1MHz) {
  if (!(adcMaxRate > 0.0)) return 0;
  if (!oversampling) return ceilToInt(rate / adcMaxRate);
  if (!(adcClockRate > 0.0)) return 0;
  int n = ceilToInt(adcClockRate / adcMaxRate);
  if (n > 0 && adcMaxIs1MHz) {
    const int k = ceilToInt(adcClockRate / 5000000.0);
    if (k > 0 && n % k != 0) n += 1;
  }
  return n;
}

ChannelUpdateAI_43xx_Power::ChannelUpdateAI_43xx_Power(int board) : m_boardno(board) {}

BOARD_PROP& ChannelUpdateAI_43xx_Power::record() const {
  BOARD_PROP* raw = getBoardMgr().part<BoardIdentity>(m_boardno)->getRawBoard();
  if (!raw) throw std::out_of_range("board has no record");
  return *raw;
}

double ChannelUpdateAI_43xx_Power::adcClockRate() const {
  return getBoardMgr().part<BoardRings>(m_boardno)->getAdcClockRate();
}

int ChannelUpdateAI_43xx_Power::modifyRegister(std::uint32_t offset, std::uint32_t mask, std::uint32_t bits) const {
  const auto board = getBoardMgr().part<BoardIdentity>(m_boardno);
  std::uint32_t value = 0;
  // A failed read would clear the other channels' lanes on the write.
  if (board->readRegister(kBar1, offset, value) != 0) return ERR_INTERNAL_ERROR;
  value = (value & ~mask) | (bits & mask);
  return board->writeRegister(kBar1, offset, value) != 0 ? ERR_INTERNAL_ERROR : 0;
}

int ChannelUpdateAI_43xx_Power::updateSpecialGain(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::updateSpecialGain", channelno);
  if (!validRecordChannel(channelno)) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  record().AiChnProp[channelno].SpecialGain = 1.0f;
  return 0;
}

int ChannelUpdateAI_43xx_Power::updateSpecialOffset(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::updateSpecialOffset", channelno);
  if (!validRecordChannel(channelno)) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  record().AiChnProp[channelno].SpecialOffset = 0.0f;
  return 0;
}

int ChannelUpdateAI_43xx_Power::updateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::updateChannel", channelno);
  return channelSteps(trace, channelno);
}

int ChannelUpdateAI_43xx_Power::channelSteps(korva_trace::ChannelnoTrace& trace, int channelno) {
  if (!validRecordChannel(channelno)) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  int result = 0;
  result = logMerge(trace, result, updateRange(channelno));
  result = logMerge(trace, result, updateInputType(channelno));
  result = logMerge(trace, result, updateAdcMode(channelno));
  result = logMerge(trace, result, updateDigitalFilters(channelno));
  result = logMerge(trace, result, updateDataPathDependencies(channelno));
  return result;
}

int ChannelUpdateAI_43xx_Power::postUpdateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::postUpdateChannel", channelno);
  return 0;
}

int ChannelUpdateAI_43xx_Power::finalizeUpdate() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_43xx_Power::finalizeUpdate");
  return 0;
}

int ChannelUpdateAI_43xx_Power::resetUpdater() {
  for (korva_iir::IIRRegisterSet& set : m_iirCache) set.clear();
  return 0;
}

bool ChannelUpdateAI_43xx_Power::isHighPassActive(int channelno) {
  if (!validRecordChannel(channelno)) return false;
  const float value = record().AiChnProp[channelno].HPFilterVal;
  const std::int64_t marker = truncated(value);
  return value != 0.0f && marker != kOff && marker != kNotSupported;
}

int ChannelUpdateAI_43xx_Power::updateRange(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::updateRange", channelno);
  if (!validRecordChannel(channelno)) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[channelno];
  int result = 0;
  if (!isExpanderChannel(static_cast<unsigned>(channelno))) {
    const bool plainAdc = ai.AdcMode == 0 || ai.AdcMode == kNotSupported;
    const std::uint32_t bit = 1u << channelno;
    const bool set = plainAdc && !(ai.AmplRange > 5.0f);
    result = logMerge(trace, result, modifyRegister(kRegRange, bit, set ? bit : 0));
    result = logMerge(trace, result, updateSubModule(channelno, ai));
  }
  refreshRangeNodes(channelno);
  return result;
}

void ChannelUpdateAI_43xx_Power::refreshRangeNodes(int channelno) {
  BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[channelno];
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(m_boardno)->getBackends();
  const std::shared_ptr<cal::IfCalAccess> access = backends ? backends->getCalAccess() : nullptr;
  const HWRangeNodes nodes = hwRangeNodes(m_boardno, channelno, access.get());
  ai.RangeDefNode = nodes.rangeDef;
  ai.BaseCalRangeNode = nodes.baseCal;
}

int ChannelUpdateAI_43xx_Power::updateInputType(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::updateInputType", channelno);
  return 0;
}

int ChannelUpdateAI_43xx_Power::updateSubModule(int channelno, BOARD_AI_CHANNEL_PROP& ai) {
  const pugi::xml_document* teds = getBoardMgr().part<BoardFacetAccess>(m_boardno)->getAITEDSExXML();
  if (!teds) return 0;
  const pugi::xml_node root = teds->document_element();
  for (const int number : {55, 56, 57}) {
    const pugi::xpath_node node =
        root.select_node(fmt::format("AI{}/TEDSData/TEDSInfo/Template[@Number={}]", channelno, number).c_str());
    if (!node) continue;
    if (number != 57) return 0;
    // Amplifier type 13 is the current transducer, any other the voltage
    // module.
    if (getAmplifierType(node.node()) != kSubCurrentTransducer)
      return ParamUpdateAISubXV(m_boardno, channelno).updateRange(ai);
    std::vector<std::uint8_t> romcode;
    try {
      romcode = readPortIOROMCodeRaw(getBoardMgr().part<BoardDocuments>(m_boardno)->getChannelConfigNode(),
                                     static_cast<std::uint8_t>(channelno));
    } catch (const boost::algorithm::hex_decode_error&) {
      KORVA_LOG(LogOnError, "AI{}: the channel module's PortIOROMCodeRaw is no hexadecimal text", channelno);
      return ERR_INTERNAL_ERROR;
    }
    return ParamUpdateAISubCT(m_boardno, channelno, std::move(romcode)).updateIOPorts(ai);
  }
  return 0;
}

int ChannelUpdateAI_43xx_Power::updateAdcMode(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::updateAdcMode", channelno);
  if (!validRecordChannel(channelno)) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  const BOARD_AI_CHANNEL_PROP& ai = record().AiChnProp[channelno];
  // Only channels 0..3 have an ADC mode lane.
  if (ai.AdcMode == kNotSupported || channelno >= 4) return 0;
  return korva_trace::logResult(
      trace, modifyRegister(kRegAdcMode, laneMask(channelno), (ai.AdcMode & 0xFFu) << (8 * channelno)));
}

int ChannelUpdateAI_43xx_Power::updateDataPathDependencies(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::updateDataPathDependencies", channelno);
  return dataPathSteps(trace, channelno);
}

int ChannelUpdateAI_43xx_Power::dataPathSteps(korva_trace::ChannelnoTrace& trace, int channelno) {
  int result = logMerge(trace, 0, updateAdcConvertSkip(channelno));
  return logMerge(trace, result, updateSampleDelay(channelno));
}

int ChannelUpdateAI_43xx_Power::updateAdcConvertSkip(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power::updateAdcConvertSkip", channelno);
  if (channelno < 0 || channelno >= 8) return korva_trace::logResult(trace, ERR_INVALID_CHANNEL_NO);
  if (isExpanderChannel(static_cast<unsigned>(channelno))) return 0;
  const BOARD_PROP& board = record();
  const BOARD_AI_CHANNEL_PROP& ai = board.AiChnProp[channelno];
  if (ai.AdcMaxSampleRate == kNotSupported) return 0;
  const bool oversampling = board.AcqProp.OverSampling == 1;
  const int n = calculateAdcDecimation(board.SampleRateInfo[0].SampleRate, ai.AdcMaxSampleRate, adcClockRate(),
                                       oversampling, ai.AdcMaxSampleRate == 1000000u);
  // The lane holds 0..255.
  if (n < 1 || n > 256) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const int skip = n - 1;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "Setting convert skip int channelno = {}, int convert_skip = {}, uint32 "
                  "raw_board->AcqProp.Oversampling = {},",
                  channelno, skip, board.AcqProp.OverSampling);
  const bool modeLane = ai.AdcMode != 0 && ai.AdcMode != kNotSupported;
  const std::uint32_t offset = modeLane ? kRegConvertSkipMode : kRegConvertSkip;
  return korva_trace::logResult(
      trace, modifyRegister(offset, laneMask(channelno), static_cast<std::uint32_t>(skip) << (8 * channelno)));
}

double ChannelUpdateAI_43xx_Power::getLowPassFilterFrequency(const korva_iir::IIRFilterParams& params,
                                                             const BOARD_AI_CHANNEL_PROP& ai) const {
  if (truncated(ai.LPFilterVal) != kAuto) return ai.LPFilterVal;
  return activeBelowLowPassBound(params) ? 1000000.0 : 5000000.0;
}

int ChannelUpdateAI_43xx_Power::updateLowPassFilter(int board_no, int channel_no,
                                                    const korva_iir::IIRFilterParams& params) {
  korva_trace::BoardChannelLowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "paramupdateai::ChannelUpdateAI_43xx_Power::updateLowPassFilter", board_no,
                                            channel_no);
  if (!isExpanderChannel(static_cast<unsigned>(channel_no))) return 0;
  const PowerChannelMuxPort mux = getPowerChannelMuxPort(channel_no);
  int result = logMerge(trace, 0, i2c_generic::PCA9546::selectChannel(board_no, mux.address, mux.busMask, mux.port));
  if (result > 0) return result;
  int value = 0;
  result = logMerge(trace, result, i2c_generic::Get_TCA6424_Data(board_no, kPowerExpanderAddress, mux.busMask, &value));
  if (result > 0) return result;
  const BOARD_AI_CHANNEL_PROP& ai = g_boardProps[board_no].AiChnProp[channel_no];
  const double frequency = getLowPassFilterFrequency(params, ai);
  std::uint32_t image = static_cast<std::uint32_t>(value) & ~kLowPassBit;
  if (frequency > kLowPassSwitchHz) image |= kLowPassBit;
  return logMerge(trace, result, i2c_generic::Set_TCA6424_Data(board_no, kPowerExpanderAddress, mux.busMask, image));
}

}  // namespace paramupdateai
