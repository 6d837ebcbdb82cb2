// The FPGA linear scaling of the AI channels: the gain and offset register
// values of a channel's calibration, their writes into BAR 1, and the gain
// and offset potentiometers of the low-voltage boards. Every float is tested
// in floating point before it becomes an integer: a NaN or an out-of-range
// value is never converted.
#include "FpgaLinearScaling.h"

#include <cmath>
#include <limits>
#include <pugixml.hpp>
#include <string>
#include <string_view>
#include <type_traits>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardFacetAccess.h"
#include "BoardIdentity.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "CalNumbers.h"
#include "ChannelBaseCalNode.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "LowVoltageTrims.h"
#include "TraceResultLog.h"
#include "signatures/CanFilterCalSignatures.h"
#include "signatures/SharedSignatures.h"

namespace fpga_linear_scaling {
namespace {

// Gain register: bits 0..23 the mantissa, the gain times 2^19 - 1; bits
// 24..31 the exponent e, the gain being mantissa / (2^19 - 1) * 2^e.
constexpr float kUnitGainMantissa = 524287.0f;
constexpr float kMantissaLimit = 16777215.0f;  // 0xFFFFFF
constexpr std::uint32_t kMantissaMask = 0xFFFFFFu;
constexpr std::uint32_t kHighestExponent = 15;
// The exponent format keeps the gain factor below this by halving it.
constexpr float kExponentFormatGainLimit = 30.0f;

// Offset register: 24-bit ones' complement converter steps.
constexpr float kOffsetMagnitudeLimit = 8388607.0f;  // 0x7FFFFF
constexpr std::uint32_t kOffsetMagnitudeMask = 0x7FFFFFu;
constexpr std::uint32_t kOffsetNegative = 0x800000u;

// The register pair of scaling channel n: offset at 0x100 + 8n, gain at
// 0x104 + 8n of BAR 1.
constexpr int kScalingBar = 1;
constexpr std::uint32_t kOffsetRegisterBase = 0x100;
constexpr std::uint32_t kGainRegisterBase = 0x104;
constexpr std::uint32_t kRegisterPairSize = 8;
// The highest scaling channel whose registers have a BAR offset.
constexpr int kHighestScalingChannel =
    static_cast<int>((std::numeric_limits<int>::max() - kGainRegisterBase) / kRegisterPairSize);

// The boards that keep the plain gain format (no exponent) while their base
// firmware version is below the one given.
struct PlainGainFormat {
  const char* internalNamePrefix;
  std::uint32_t exponentFormatFrom;
};
constexpr PlainGainFormat kPlainGainFormats[] = {
    {"korva-5212-v", 0x1009},  {"korva-5212-dstg", 0x1118}, {"korva-5212-dacc", 0x1117}, {"korva-5210-dstg", 0x1118},
    {"korva-4130-lv", 0x0017}, {"korva-4130-acc", 0x0017},  {"korva-4113-lv", 0x0A0C},   {"korva-5212-multi", 0x0029},
};

// The AI records of a board.
constexpr int kAiRecords = static_cast<int>(std::extent_v<decltype(BOARD_PROP::AiChnProp)>);

// The boards with a gain and an offset potentiometer on each AI channel.
constexpr const char* kPotentiometerBoards[] = {"KORVA-4130-LV", "KORVA-4113-LV", "KORVA-4130-ACC"};
// The setting of a potentiometer whose calibration has no usable number.
constexpr int kPotentiometerMidScale = 128;

// The high-pass filter values that mean "no filter on the channel": the
// markers 0x7FFFF200 and 0x7FFFFC00 as the record stores them.
constexpr float kHighPassNotSet = 2147480064.0f;
constexpr float kHighPassNotSupported = 2147482624.0f;

bool startsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// The table is walked in order; a matching name whose firmware has reached
// the exponent format does not end the walk.
bool usesPlainGainFormat(int board) {
  const std::shared_ptr<BoardIdentity> identity = getBoardMgr().part<BoardIdentity>(board);
  const BOARD_PROP* record = identity->getRawBoard();
  if (record == nullptr) return false;
  const std::string name = identity->getInternalName();
  for (const PlainGainFormat& row : kPlainGainFormats) {
    if (startsWithIgnoringCase(name, row.internalNamePrefix) &&
        record->TypeInfo.BaseFWRevision < row.exponentFormatFrom)
      return true;
  }
  return false;
}

bool hasPotentiometers(const std::string& internalName) {
  for (const char* prefix : kPotentiometerBoards)
    if (startsWithIgnoringCase(internalName, prefix)) return true;
  return false;
}

// An AC-coupled channel (one with a high-pass filter value) has an offset
// setting of its own.
bool hasHighPassFilter(float hpfilterVal) {
  return hpfilterVal != 0.0f && hpfilterVal != kHighPassNotSet && hpfilterVal != kHighPassNotSupported;
}

// A potentiometer setting: a whole decimal integer, else mid-scale.
int potentiometerSetting(const pugi::xml_node& entry) {
  int value = 0;
  return cal::text::wholeInt(entry.text().get(), value) ? value : kPotentiometerMidScale;
}

// Gain first, then offset; a positive result of either is logged. The
// offset's error wins over the gain's; negative results are dropped.
template <class Scope>
int setPotentiometers(Scope& trace, int board, int channel, int gain, int offset) {
  const int gainResult = KorvaLV_SetGainPoti(board, channel, gain);
  if (gainResult > 0) korva_trace::logResult(trace, gainResult);
  const int offsetResult = KorvaLV_SetOffsetPoti(board, channel, offset);
  if (offsetResult > 0) return korva_trace::logResult(trace, offsetResult);
  return gainResult > 0 ? gainResult : ERR_NONE;
}

}  // namespace

int determineGainRegisterVal(int nBoardNo, float desiredGain, std::uint32_t* gain_register_value) {
  korva_trace::GainRegisterValueTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "fpga_linear_scaling::determineGainRegisterVal", nBoardNo, desiredGain,
                                            gain_register_value);
  if (gain_register_value == nullptr || std::isnan(desiredGain))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);

  std::uint32_t exponent = 0;
  float x = desiredGain;
  int result = ERR_NONE;
  if (!usesPlainGainFormat(nBoardNo)) {
    while (!(x < kExponentFormatGainLimit) && exponent < kHighestExponent) {
      ++exponent;
      x *= 0.5f;
    }
    if (exponent == kHighestExponent) result = ERROR_AI_RANGE_NOT_VALID;
  }

  // The product in single precision, truncated, tested before it becomes
  // an integer.
  const float product = x * kUnitGainMantissa;
  const float mantissa = std::trunc(product);
  std::uint32_t mantissaBits = kMantissaMask;
  if (mantissa >= 0.0f && mantissa <= kMantissaLimit) {
    mantissaBits = static_cast<std::uint32_t>(mantissa);
  } else {
    // A gain too large for the format, or a negative one: the register
    // gets the largest mantissa, and the caller learns that the gain is
    // wrong.
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "need to limit gain. gain will be wrong");
    result = ERROR_AI_RANGE_NOT_VALID;
  }
  *gain_register_value = mantissaBits | exponent << 24;
  return korva_trace::logResult(trace, result);
}

std::uint32_t determineOffsetRegisterVal(float offset) {
  if (std::isnan(offset)) return 0;
  const float magnitude = std::trunc(std::fabs(offset));
  const bool negative = offset < 0.0f;
  if (magnitude >= kOffsetMagnitudeLimit) return negative ? kOffsetNegative : kOffsetMagnitudeMask;
  const auto steps = static_cast<std::uint32_t>(magnitude);
  return negative ? (~steps & kOffsetMagnitudeMask) | kOffsetNegative : steps;
}

int writeFPGAGainOffsetRegister(int board_no, int chn_no, std::uint32_t gain_register_value,
                                std::uint32_t offset_register_value) {
  korva_trace::GainOffsetRegisterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                             "fpga_linear_scaling::writeFPGAGainOffsetRegister", board_no, chn_no,
                                             gain_register_value, offset_register_value);
  if (chn_no < 0 || chn_no > kHighestScalingChannel) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const std::uint32_t pair = kRegisterPairSize * static_cast<std::uint32_t>(chn_no);
  const std::uint32_t gainAddress = kGainRegisterBase + pair;
  const std::uint32_t offsetAddress = kOffsetRegisterBase + pair;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "Gain:  uint32 dwAddrGain = 0x{:08X}, uint32 gain_register_value = 0x{:08X},", gainAddress,
                  gain_register_value);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "Offset:  uint32 dwAddrOffset = 0x{:08X}, uint32 offset_register_value = 0x{:08X},", offsetAddress,
                  offset_register_value);
  // A failed gain write leaves the offset alone; a failed offset write
  // leaves the new gain with the old offset.
  if (!RtWriteRegister(board_no, kScalingBar, static_cast<int>(gainAddress), gain_register_value))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  if (!RtWriteRegister(board_no, kScalingBar, static_cast<int>(offsetAddress), offset_register_value))
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return ERR_NONE;
}

int SetBoardSpecCalData(int nBoardNo, int nChannelNo) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                       "fpga_linear_scaling::SetBoardSpecCalData", nBoardNo, nChannelNo);
  KorvaBoardMgr& manager = getBoardMgr();
  if (!manager.isValidBoard(nBoardNo)) return ERR_INTERNAL_ERROR;
  if (!hasPotentiometers(manager.part<BoardIdentity>(nBoardNo)->getInternalName())) return ERR_NONE;
  if (!manager.part<BoardFacetAccess>(nBoardNo)->getBaseE2PromXML())
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // A channel without AI record has no range to set either.
  const pugi::xml_node channelNode = findChannelAINodeBase(nBoardNo, nChannelNo);
  if (!channelNode || nChannelNo < 0 || nChannelNo >= kAiRecords)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const BOARD_AI_CHANNEL_PROP& channel = g_boardProps[nBoardNo].AiChnProp[nChannelNo];

  pugi::xml_node range;
  if (channel.RangeDefNode.Index >= 0)
    range = channelNode.select_node(("ADC/Range/ID" + std::to_string(channel.RangeDefNode.Index)).c_str()).node();
  // No calibration of the current range: mid-scale, so that no earlier
  // range's settings stay on the channel.
  if (!range) return setPotentiometers(trace, nBoardNo, nChannelNo, kPotentiometerMidScale, kPotentiometerMidScale);

  const pugi::xml_node gain = range.child("GainDAC");
  if (!gain) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const pugi::xml_node offset = range.child(hasHighPassFilter(channel.HPFilterVal) ? "OffsetPotiAC" : "OffsetPoti");
  if (!offset) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  return setPotentiometers(trace, nBoardNo, nChannelNo, potentiometerSetting(gain), potentiometerSetting(offset));
}

}  // namespace fpga_linear_scaling
