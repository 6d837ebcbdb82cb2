// The output path of a 67xx AO channel: source and operation selection,
// coefficients, constants, averaging and range adjustment, and the BAR1
// writers they use.
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardRegisters.h"
#include "ChannelUpdateAI_67xx_AO.h"
#include "ErrorMerge.h"
#include "FpgaLinearScaling.h"
#include "TraceResultLog.h"
#include "ValueUnit.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

namespace r = ao_registers;
namespace c = ao_codes;

constexpr int kInputs = 8;
// One coefficient per input, plus a ninth at index 8 that aoCoefficientWord encodes with a larger
// exponent.
constexpr int kCoefficients = 9;
constexpr std::uint32_t kSecond = 0x70000;
// The counts the averaging stages take: L1 x L2 output samples.
constexpr int kFixedStage2 = 15625;
// Both limits fit their register fields: 1000 the 10 bits of L1, 15625 the 14 bits of L2.
constexpr int kMovingStage1 = 1000;

// The values are the two-bit codes written to the register. AI is 0, so an input that nobody sets
// counts as an AI input.
enum InputType : std::uint32_t { kAiInput = 0, kConstInput = 1, kPatternInput = 2, kStreamInput = 3 };

// Gives input `input` its type; a later source that names the same input
// replaces what an earlier one set.
void setInputType(std::uint32_t& word, std::uint32_t input, InputType type) {
  // Input 0 uses bits 12..13, input 3 bits 18..19 and input 7 bits 26..27. Masking the input
  // number keeps the field inside the register.
  const std::uint32_t shift = 12 + 2 * (input & 7u);
  word = (word & ~(3u << shift)) | (static_cast<std::uint32_t>(type) << shift);
}

// Writes one BAR1 register: 0, or 100010 (logged) when it fails.
template <class Scope>
int writeRegister(Scope& trace, int board, std::uint32_t offset, std::uint32_t value) {
  if (RtWriteRegister(board, r::kBar, static_cast<int>(offset), value)) return 0;
  return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
}

// 2^ceil(log2 n) / n in single precision.
float powerOfTwoExcess(int n) {
  // 1000 gives 1024 / 1000 = 1.024, 5 gives 1.6, and a power of two gives exactly 1. `n` must be
  // at least 1.
  const float count = static_cast<float>(n);
  return std::exp2(std::ceil(std::log2(count))) / count;
}

// updateRangeAdj treats these three values as no full-scale gain. They are exact in single
// precision, so comparing with == works.
bool isMarker(float value) {
  return value == static_cast<float>(0x7FFFF200) || value == static_cast<float>(0x7FFFF400) ||
         value == static_cast<float>(0x7FFFFC00);
}

// The coefficient slot of a source; none for "ZERO" and codes beyond it,
// which contribute nothing.
bool coefficientSlot(std::uint32_t source, std::uint32_t& slot) {
  if (source >= c::kZero) return false;
  slot = aoSourceInputIndex(source);
  return slot < static_cast<std::uint32_t>(kInputs);
}

}  // namespace

// Codes form consecutive runs: AI inputs, constants, patterns, then kZero. Constants and patterns
// are counted from 0 within their run. Codes from kZero on come back unchanged and are no input
// number, which is why coefficientSlot refuses them first.
std::uint32_t aoSourceInputIndex(std::uint32_t source) {
  if (source >= c::kFirstConst && source < c::kFirstPattern) return source - c::kFirstConst;
  if (source >= c::kFirstPattern && source < c::kZero) return source - c::kFirstPattern;
  return source;
}

// Packs value = m x 2^(exponent - 23), with the exponent from bit 24 and the 24-bit two's
// complement mantissa below. Scaled, 1.0 is 0x04080000 for an input and 0x07010000 for the ninth
// coefficient; -1.0 for an input is 0x04F80000. `warning` is written when something was adjusted
// and otherwise left alone, so the caller must preset it.
std::uint32_t aoCoefficientWord(float value, int index, bool scaled, int& warning) {
  // The exponent sets the range: just under 16 for the inputs, just under 128 for the ninth, and
  // just under 1 unscaled, where 1.0 itself already saturates with a warning.
  const int exponent = !scaled ? 0 : (index == kCoefficients - 1 ? 7 : 4);
  constexpr std::int32_t kLargest = 0x7FFFFF;
  constexpr std::int32_t kSmallest = -0x800000;
  const float scaledValue = std::ldexp(value, 23 - exponent);
  // Rounds towards plus infinity, so a small negative remainder becomes 0 and a small positive one
  // becomes 1.
  const float mantissa = std::ceil(scaledValue);
  std::int32_t m = 0;
  // Tested first because NaN fails both range comparisons and would reach the integer conversion,
  // which is undefined for it. The coefficient becomes 0.
  if (std::isnan(mantissa)) {
    warning = WARNING_AO_COEFFICIENT_NOT_VALID;
  } else if (mantissa > static_cast<float>(kLargest)) {
    m = kLargest;
    warning = WARNING_AO_COEFFICIENT_TOO_HIGH;
  } else if (mantissa < static_cast<float>(kSmallest)) {
    m = kSmallest;
    warning = WARNING_AO_COEFFICIENT_TOO_LOW;
  } else {
    m = static_cast<std::int32_t>(mantissa);
  }
  return (static_cast<std::uint32_t>(exponent) << 24) | (static_cast<std::uint32_t>(m) & 0xFFFFFFu);
}

int writeFPGA_CHx_SRC_OP_SEL_Register(int board_no, int chn_no, std::uint32_t register_value) {
  korva_trace::IirRegisterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::writeFPGA_CHx_SRC_OP_SEL_Register", board_no, chn_no);
  // The mask keeps the bits up to 27, the end of the type field of input 7.
  return writeRegister(trace, board_no, r::kSourceOperation + 4u * static_cast<std::uint32_t>(chn_no),
                       register_value & 0x0FFFFFFFu);
}

int writeFPGA_CHx_CONST_VAL_Register(int board_no, int chn_no, std::uint32_t register_value) {
  korva_trace::IirRegisterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::writeFPGA_CHx_CONST_VAL_Register", board_no, chn_no);
  return writeRegister(trace, board_no, r::kConstValue + 4u * static_cast<std::uint32_t>(chn_no), register_value);
}

int writeFPGA_CHx_CALC_RMS_AVG_Register(int board_no, int chn_no, std::uint32_t register_value) {
  korva_trace::IirRegisterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::writeFPGA_CHx_CALC_RMS_AVG_Register", board_no, chn_no);
  return writeRegister(trace, board_no, r::kRmsAvg + 4u * static_cast<std::uint32_t>(chn_no), register_value);
}

// The value registers are not separate per channel; this bit says whose coefficients come next. It
// must be written before writeFPGA_CHx_COEFF_VAL_Register, or the values would go to the channel
// chosen last.
int writeFPGA_CHx_COEFF_CTRL_Register(int board_no, int chn_no) {
  korva_trace::IirRegisterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::writeFPGA_CHx_COEFF_CTRL_Register", board_no, chn_no);
  return writeRegister(trace, board_no, r::kCoefficientControl, 1u << (chn_no & 31));
}

int writeFPGA_CHx_COEFF_VAL_Register(int board_no, int chn_no, const std::vector<float>& coefficients, bool scaled) {
  korva_trace::IirRegisterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::writeFPGA_CHx_COEFF_VAL_Register", board_no, chn_no);
  for (std::size_t i = 0; i < coefficients.size(); ++i) {
    // Warnings are dropped here because updateChannelCoefficients has already collected them from
    // the same values. A failed write returns at once and leaves the remaining coefficients as
    // they were.
    int ignored = 0;
    const std::uint32_t word = aoCoefficientWord(coefficients[i], static_cast<int>(i), scaled, ignored);
    if (const int rc = writeRegister(trace, board_no, r::kCoefficientValue + 4u * static_cast<std::uint32_t>(i), word))
      return rc;
  }
  return 0;
}

int writeFPGARangeAdjustmentRegister(int board_no, int chn_no, std::uint32_t gain_register_value,
                                     std::uint32_t offset_register_value) {
  korva_trace::IirRegisterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::writeFPGARangeAdjustmentRegister", board_no, chn_no);
  // Gain and offset registers are 8 bytes apart per channel, unlike the 4 bytes of the writers
  // above. The gain goes first, and the offset is not touched when that fails.
  const std::uint32_t gainAddress = r::kRangeAdjGain + 8u * static_cast<std::uint32_t>(chn_no);
  const std::uint32_t offsetAddress = r::kRangeAdjOffset + 8u * static_cast<std::uint32_t>(chn_no);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "Gain:  uint32 dwAddrGain = 0x{:08X}, uint32 gain_register_value = 0x{:08X},", gainAddress,
                  gain_register_value);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug,
                  "Offset:  uint32 dwAddrOffset = 0x{:08X}, uint32 offset_register_value = 0x{:08X},", offsetAddress,
                  offset_register_value);
  if (const int rc = writeRegister(trace, board_no, gainAddress, gain_register_value)) return rc;
  return writeRegister(trace, board_no, offsetAddress, offset_register_value);
}

// Builds the word from the mode alone, starting at 0, so nothing of the previous selection
// survives. Bits 0..5 name a product's operands, bit 6 selects the product and bits 12..27 hold
// the input types.
int ChannelUpdateAI_67xx_AO::updateSourceOperationSelection(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateSourceOperationSelection", channel);
  const auto own = static_cast<std::uint32_t>(channel);
  const std::uint32_t a = record.SourceChannel_A;
  const std::uint32_t b = record.SourceChannel_B;
  std::uint32_t word = 0;
  switch (record.Mode) {
    case c::kMonitorOutput:
    case c::kChannelSum:
      break;  // AI inputs, the coefficients pick them
    case c::kConstOutput:
      // A source that is no constant leaves the word 0, and that is still written.
      if (a >= c::kFirstConst && a < c::kFirstPattern) setInputType(word, a - c::kFirstConst, kConstInput);
      break;
    case c::kFunctionGenerator:
      setInputType(word, own, kPatternInput);
      break;
    case c::kStreamOutput:
      setInputType(word, own, kStreamInput);
      break;
    case c::kMathOutput: {
      const bool mult = record.MathOperation == c::kMult;
      // With sources 5 and 2 both AI inputs, the word is 5 | 2 << 3 | 1 << 6 = 0x55. When both are
      // AI inputs, `operands` runs twice, which is harmless because it ORs in the same bits.
      if (mult) word |= 1u << 6;
      // A product's operands, the larger source code first.
      const auto operands = [&] {
        word |= aoSourceInputIndex(std::max(a, b)) & 7u;
        word |= (aoSourceInputIndex(std::min(a, b)) & 7u) << 3;
      };
      if (a < c::kFirstConst) {
        if (mult) {
          operands();
        } else {
          setInputType(word, a, kAiInput);
        }
      } else if (a < c::kFirstPattern) {
        setInputType(word, a - c::kFirstConst, kConstInput);
      } else if (a < c::kZero) {
        setInputType(word, a - c::kFirstPattern, kPatternInput);
      }
      if (b < c::kFirstConst) {
        if (mult) {
          operands();
        } else {
          setInputType(word, b, kAiInput);
        }
      } else if (b >= c::kFirstPattern && b < c::kZero) {
        setInputType(word, b - c::kFirstPattern, kPatternInput);
      } else if (b == c::kZero) {
        setInputType(word, 1, kConstInput);
      }
      break;
    }
    case c::kModeOff:
      // A channel switched off keeps its selection: nothing to write, and
      // no error for a setting the listing offers.
      return 0;
    default:
      // An unknown mode is reported and the register keeps its last word.
      return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  return writeFPGA_CHx_SRC_OP_SEL_Register(board_, channel, word);
}

// Fills nine coefficients according to the mode, encodes them once to collect the warnings, then
// writes them. A mode without a case, switched off included, still writes the defaults: zeros and
// a ninth of 1.
int ChannelUpdateAI_67xx_AO::updateChannelCoefficients(int channel, const BOARD_AI_CHANNEL_PROP& record) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateChannelCoefficients", channel);
  std::vector<float> set(kCoefficients, 0.0f);
  set[kCoefficients - 1] = 1.0f;
  bool scaled = true;
  // Sources without a slot are ignored, so adding "ZERO" to a source leaves that source with 1.0
  // alone.
  const auto put = [&set](std::uint32_t source, float value) {
    std::uint32_t slot = 0;
    if (coefficientSlot(source, slot)) set[slot] = value;
  };
  const std::uint32_t a = record.SourceChannel_A;
  const std::uint32_t b = record.SourceChannel_B;
  switch (record.Mode) {
    case c::kMonitorOutput:
    case c::kConstOutput:
      put(a, 1.0f);
      break;
    case c::kMathOutput:
      if (record.MathOperation == c::kAdd) {
        // One source added to itself has a single slot, so it gets 2.0; two puts of 1.0 would just
        // overwrite each other.
        if (a == b) {
          put(a, 2.0f);
        } else {
          put(a, 1.0f);
          put(b, 1.0f);
        }
      } else if (record.MathOperation == c::kSub) {
        // A source minus itself is 0, so the inputs stay at 0 and the ninth coefficient is cleared
        // as well.
        if (a == b) {
          set[kCoefficients - 1] = 0.0f;
        } else {
          put(a, 1.0f);
          put(b, -1.0f);
        }
      } else if (record.MathOperation == c::kMult) {
        // A product is picked by bit 6 of the source selection, not by coefficients: the nine go
        // out as zeros with exponent 0.
        set[kCoefficients - 1] = 0.0f;
        scaled = false;
      }
      break;
    case c::kFunctionGenerator:
    case c::kStreamOutput:
      // The generator and the stream enter on the input with the channel's own number, the one
      // updateSourceOperationSelection gives the type, so the channel must be 0 to 7.
      set[static_cast<std::size_t>(channel)] = 1.0f;
      break;
    case c::kChannelSum:
      // Replaces the whole set, the ninth included, with the nine values of the record.
      set.assign(record.Coefficient, record.Coefficient + kCoefficients);
      break;
    default:
      break;
  }
  int warning = 0;
  for (int i = 0; i < kCoefficients; ++i) {
    int own = 0;
    aoCoefficientWord(set[static_cast<std::size_t>(i)], i, scaled, own);
    warning = mergeErrorCode(warning, own);
  }
  // The short circuit matters: if the channel bit could not be written, the values must not
  // follow, as they could overwrite another channel's set.
  if (writeFPGA_CHx_COEFF_CTRL_Register(board_, channel) != 0 ||
      writeFPGA_CHx_COEFF_VAL_Register(board_, channel, set, scaled) != 0)
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  // Saturated coefficients have been written by now; the merged warning tells the caller that they
  // differ from the settings.
  return korva_trace::logResult(trace, warning);
}

// Rewrites the eight constants on each call, whichever channel changed, because one constant can
// feed several channels.
int ChannelUpdateAI_67xx_AO::updateConstValues() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "paramupdateai::ChannelUpdateAI_67xx_AO::updateConstValues");
  const BOARD_PROP& board = boardRecord();
  // A slot is live when its own channel is used or a used channel takes
  // it as source A or B.
  bool live[kInputs] = {};
  for (int i = 0; i < kInputs; ++i) {
    const BOARD_AI_CHANNEL_PROP& rec = board.AiChnProp[i];
    if (rec.Used == 0) continue;
    live[i] = true;
    for (std::uint32_t source : {rec.SourceChannel_A, rec.SourceChannel_B})
      if (source >= c::kFirstConst && source < c::kFirstPattern) live[source - c::kFirstConst] = true;
  }
  int result = 0;
  for (int i = 0; i < kInputs; ++i) {
    std::int64_t value = 0;
    // A slot that is not live, or has no entry under its name such as "Const3", is written as 0,
    // so an old constant does not linger in the register.
    if (live[i]) {
      const auto it = board.AoConstantValues.find("Const" + std::to_string(i));
      if (it != board.AoConstantValues.end()) value = it->second;
    }
    // The mask turns a negative constant into 24-bit two's complement: -1 becomes 0xFFFFFF.
    result = mergeErrorCode(result,
                            writeFPGA_CHx_CONST_VAL_Register(board_, i, static_cast<std::uint32_t>(value) & 0xFFFFFFu));
  }
  return result;
}

// Splits the window into two averaging stages and returns in `gain` the factor that goes with
// them. `gain` is set only when averaging is on and the window is valid, so the caller must preset
// it.
int ChannelUpdateAI_67xx_AO::updateRmsAvg(int channel, const BOARD_AI_CHANNEL_PROP& record, float& gain) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateRmsAvg", channel);
  constexpr std::uint32_t kAct = 0, kAvg = 1, kRms = 2, kMoving = 0, kFixed = 1;
  const std::uint32_t type = record.OutputValueType;
  if (type == kAct || type == c::kNotSupported) return writeFPGA_CHx_CALC_RMS_AVG_Register(board_, channel, 0);
  if (type != kAvg && type != kRms) return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  const VALUEUNIT window = convertValueUnit(record.OutputValueWindow, kSecond);
  const double samples = static_cast<double>(window.Val) * r::kOutputRate;
  // A window below one output sample (or one that is no time) has no
  // count to average over.
  if (!isValidValueUnit(window) || !(samples >= 1.0) || samples > 2147483647.0) {
    KORVA_TRACE_LOG(trace, LogOnError, "window of {} output samples", samples);
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  // The range check above makes this conversion defined; a fraction of a sample is dropped.
  const auto n = static_cast<std::int32_t>(samples);
  std::int32_t l1 = 1, l2 = 1;
  // A fixed window fills stage 2 first: 5000 samples give 1 x 5000, and 50000 give 3 x 15625,
  // rounded down to 46875.
  if (record.OutputValueWindowType == kFixed) {
    if (n <= kFixedStage2) {
      l2 = n;
    } else {
      l1 = n / kFixedStage2;
      l2 = kFixedStage2;
    }
  } else if (record.OutputValueWindowType == kMoving) {
    // A moving window fills stage 1 first: 5000 samples give 1000 x 5.
    if (n <= kMovingStage1) {
      l1 = n;
    } else {
      l1 = kMovingStage1;
      l2 = n / kMovingStage1;
    }
  } else {
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  // Averages set the top two bits and RMS leaves them clear. L1 goes to bits 16..25 and L2 to bits
  // 0..13, so a moving average over 1000 x 5 is 0xC3E80005.
  std::uint32_t word = type == kAvg ? 0xC0000000u : 0u;
  word |= ((static_cast<std::uint32_t>(l1) & 0x3FFu) << 16) | (static_cast<std::uint32_t>(l2) & 0x3FFFu);
  const float k1 = powerOfTwoExcess(l1);
  const float k2 = powerOfTwoExcess(l2);
  // For 1000 x 5 the excess is 1.024 x 1.6 = 1.6384. An average takes that directly; RMS takes its
  // root, 1.28, because the factor applies to the mean of the squares.
  gain = type == kAvg ? k1 * k2 : std::sqrt(k1) * std::sqrt(k2);
  return writeFPGA_CHx_CALC_RMS_AVG_Register(board_, channel, word);
}

// Combines the given gain with the channel's full-scale gain and writes the result with offset 0.
int ChannelUpdateAI_67xx_AO::updateRangeAdj(int channel, const BOARD_AI_CHANNEL_PROP& record, float gain) {
  korva_trace::ChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                    "paramupdateai::ChannelUpdateAI_67xx_AO::updateRangeAdj", channel);
  float g = gain;
  // A full-scale gain that is tiny, zero, negative, NaN or a marker is ignored and the given gain
  // is used alone; multiplying by it would silence the output or ruin the word.
  const float fullScale = record.FullScaleGain;
  if (fullScale > 0.0001f && !isMarker(fullScale))
    g = static_cast<float>(static_cast<double>(gain) * static_cast<double>(fullScale));
  std::uint32_t word = 0;
  const int determined = korva_trace::logResult(trace, fpga_linear_scaling::determineGainRegisterVal(board_, g, &word));
  // A gain that could not be brought into range leaves the register as it
  // was: the word is no gain.
  if (determined > 0) return determined;
  // Reached with 0 or a code that is not positive, which is merged so that it still gets to the
  // caller after a good write.
  const int written = korva_trace::logResult(trace, writeFPGARangeAdjustmentRegister(board_, channel, word, 0));
  return mergeErrorCode(determined, written);
}

}  // namespace paramupdateai
