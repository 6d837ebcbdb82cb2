// The V2 steps of the 43xx POWER updater: input selection and the two-bit
// analog low-pass in the expander word of channels 4..7. The trims are in
// PowerTrims.cpp; everything else is the first generation's.
#include "ChannelUpdateAI_43xx_Power_V2.h"

#include <cstdint>
#include <string>

#include "AiFilterItems.h"
#include "AiPropertyNodes.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "PCA9546ChannelGuard.h"
#include "PowerFamilyHelpers.h"
#include "PowerMarkers.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {

using namespace power_markers;

namespace {

constexpr std::uint32_t kInputBits = 0xC0C0;
constexpr std::uint32_t kLowPassBits = 0x90000;  // bits 19 and 16
constexpr std::uint32_t kLowPassBit19 = 0x80000;
constexpr float kAutoValue = 2147480576.0f;

// Bits 15..14 are 10 with the high input in use, 01 otherwise; bits 7..6
// likewise for the low input.
bool inputBits(std::uint32_t inputType, std::uint32_t& bits) {
  constexpr std::uint32_t kHighIn = 0x8000, kHighOff = 0x4000, kLowIn = 0x80, kLowOff = 0x40;
  switch (inputType) {
    case 0:  // Short
      bits = kHighOff | kLowOff;
      return true;
    case 4:  // DIFF
      bits = kHighIn | kLowIn;
      return true;
    case 41:  // InputHi
      bits = kHighIn | kLowOff;
      return true;
    case 42:  // InputLo
      bits = kHighOff | kLowIn;
      return true;
    default:
      return false;
  }
}

// The selection is not examined: the expander access answers for itself.
struct ChannelScope {
  ChannelScope(int board, int channel)
      : guard(i2c_generic::PCA9546::selectChannel(board, kPowerMuxAddress, kPowerMuxBus, 7 - channel), board,
              kPowerMuxAddress, kPowerMuxBus) {}
  i2c_generic::PCA9546ChannelGuard guard;
};

}  // namespace

int ChannelUpdateAI_43xx_Power_V2::updateChannel(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power_V2::updateChannel", channelno);
  return channelSteps(trace, channelno);
}

int ChannelUpdateAI_43xx_Power_V2::updateDigitalFilters(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power_V2::updateDigitalFilters", channelno);
  return digitalFilterSteps(trace, channelno);
}

int ChannelUpdateAI_43xx_Power_V2::updateInputType(int channelno) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_43xx_Power_V2::updateInputType", channelno);
  if (!isExpanderChannel(static_cast<unsigned>(channelno))) return 0;
  const ChannelScope scope(m_boardno, channelno);
  int value = 0;
  int result =
      logMerge(trace, 0, i2c_generic::Get_TCA6424_Data24(m_boardno, kPowerExpanderAddress, kPowerMuxBus, &value));
  if (result > 0) return result;
  std::uint32_t bits = 0;
  if (!inputBits(record().AiChnProp[channelno].InputType, bits)) return logMerge(trace, result, ERR_INTERNAL_ERROR);
  const std::uint32_t word = (static_cast<std::uint32_t>(value) & ~kInputBits) | bits;
  return logMerge(trace, result, i2c_generic::Set_TCA6424_Data(m_boardno, kPowerExpanderAddress, kPowerMuxBus, word));
}

double ChannelUpdateAI_43xx_Power_V2::getLowPassFilterFrequency(const korva_iir::IIRFilterParams& params,
                                                                const BOARD_AI_CHANNEL_PROP& ai) const {
  if (truncated(ai.LPFilterVal) != kAuto) return ai.LPFilterVal;
  if (params.enabled && !params.bypass) return params.freq.f_low < kLowPassBoundHz ? 1000000.0 : 5000000.0;
  const std::string name = getBoardMgr().part<BoardIdentity>(m_boardno)->getInternalName();
  return name == kPowerV2TenMHzBoard ? 10000000.0 : 5000000.0;
}

double ChannelUpdateAI_43xx_Power_V2::getLowPassFilterDelayOffset(const korva_iir::IIRFilterParams& params,
                                                                  const BOARD_AI_CHANNEL_PROP& ai) const {
  return getLowPassFilterFrequency(params, ai) <= 1000000.0 ? 0.0 : 200.0;
}

int ChannelUpdateAI_43xx_Power_V2::updateLowPassFilter(int board_no, int channel_no,
                                                       const korva_iir::IIRFilterParams& params) {
  korva_trace::BoardChannelLowerTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "paramupdateai::ChannelUpdateAI_43xx_Power_V2::updateLowPassFilter",
                                            board_no, channel_no);
  if (!isExpanderChannel(static_cast<unsigned>(channel_no))) return 0;
  const ChannelScope scope(board_no, channel_no);
  int value = 0;
  int result =
      logMerge(trace, 0, i2c_generic::Get_TCA6424_Data24(board_no, kPowerExpanderAddress, kPowerMuxBus, &value));
  if (result > 0) return result;
  BOARD_AI_CHANNEL_PROP& ai = g_boardProps[board_no].AiChnProp[channel_no];
  const bool automatic = truncated(ai.LPFilterVal) == kAuto;
  if (automatic) {
    BOARD_AI_CHANNEL_PROP resolved = ai;
    resolved.LPFilterVal = static_cast<float>(getLowPassFilterFrequency(params, resolved));
    result = logMerge(trace, result, SetChannelPropAiLPFilterVal(board_no, channel_no, resolved));
  }
  std::uint32_t bits = kLowPassBits;
  if (truncated(ai.LPFilterVal) != kNotSupported) {
    XMLNodeMatch node;
    result = logMerge(trace, result, GetLPFFilterNode(board_no, channel_no, &node));
    switch (node.id) {
      case 0:
        break;
      case 1:
        bits = 0;
        break;
      case 2:
        bits = kLowPassBit19;
        break;
      default:
        result = logMerge(trace, result, ERROR_AI_LPFILTER_VAL_NOT_VALID);
        break;
    }
  }
  if (automatic) ai.LPFilterVal = kAutoValue;
  const std::uint32_t word = (static_cast<std::uint32_t>(value) & ~kLowPassBits) | bits;
  return logMerge(trace, result, i2c_generic::Set_TCA6424_Data(board_no, kPowerExpanderAddress, kPowerMuxBus, word));
}

}  // namespace paramupdateai
