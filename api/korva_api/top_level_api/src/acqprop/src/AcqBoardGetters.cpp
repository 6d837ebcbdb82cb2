// The getters of the board-wide acquisition items, of the timing, system
// time and start time items, the two check getters
// ("sampleratecheck", "afspancheck") and the ADC feature look-ups of the
// board description (converter delay and usable band per sample rate).
// They read the board record and the board description; nothing here
// checks whether the board is open.
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "AcqPropSupport.h"
#include "AcqProperties.h"
#include "AcqValueNames.h"
#include "AdcFeatures.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "BoardRings.h"
#include "ChannelPropSupport.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateAcq.h"
#include "PropBoard.h"
#include "ValueText.h"
#include "ValueUnit.h"
#include "korva_core/Seams.h"
#include "signatures/PropertyHandlerSignatures.h"

using namespace acqprop;

namespace {

using korva_trace::AcqGetterTrace;

// Turns fields of a board's record into text. A plain getter names its field, and for a coded
// field the kind, and leaves the rest to a shared helper that opens the trace, refuses an invalid
// board and only then assigns sval. The two check getters take another path: they parse a sample
// rate out of sval, clear it and replace it with a computed answer. Band and delay look-ups both
// search the "ADCFeatures" list by rate, and fall back to kDefaultAFSpan or to 0 when it gives
// nothing. The board record is only read here.
constexpr float kDefaultAFSpan = 0.8f;

// %G keeps six significant digits and drops trailing zeros, so a float widened to double still
// prints short: 0.8f is about 0.8000000119 as a double and reads "0.8".
std::string printG(double value) {
  char text[48];
  std::snprintf(text, sizeof text, "%G", value);
  return text;
}

// A getter of one field of the acquisition block.
template <class Format>
int answerAcqField(const char* function, int nBoardNo, int nTargetNo, std::string& sval, Format&& format) {
  // Opened before the board check, so that a refused call is traced as well.
  AcqGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, function, nBoardNo, nTargetNo, sval);
  // The number has to pass this test before boardRecord is called with it. Leaving here keeps the
  // caller's sval as it was.
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  // format gets the whole board record, not just the acquisition block, which lets the resolution
  // and clock-chain getters share this path. sval is assigned only once the text is complete.
  sval = format(boardRecord(nBoardNo));
  return ERR_NONE;
}

// The pointer to member lets one body serve all coded fields: record.AcqProp.*field reads
// whichever uint32_t was named. The lambda may capture by reference because answerAcqField calls
// it before returning and does not keep it. The compiler cannot check that kind fits field, so the
// two must be chosen together.
int answerCode(const char* function, uint32_t BOARD_ACQUISITION_PROP::*field, uint32_t kind, int nBoardNo,
               int nTargetNo, std::string& sval) {
  return answerAcqField(function, nBoardNo, nTargetNo, sval,
                        [&](const BOARD_PROP& record) { return codeName(record.AcqProp.*field, kind); });
}

// block indexes SampleRateInfo without a range check; the callers pass 0 for the acquisition rate
// and 1 for the output rate. The board check is written out here because answerAcqField opens a
// different trace type.
int answerRate(const char* function, int block, int nBoardNo, int nTargetNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, function, nBoardNo, nTargetNo, sval);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  sval = printG(boardRecord(nBoardNo).SampleRateInfo[block].SampleRate);
  return ERR_NONE;
}

// Only float members fit this pointer type, so naming a uint32_t code field here does not compile.
int answerNumber(const char* function, float BOARD_ACQUISITION_PROP::*field, int nBoardNo, int nTargetNo,
                 std::string& sval) {
  return answerAcqField(function, nBoardNo, nTargetNo, sval,
                        [&](const BOARD_PROP& record) { return formatAcqValue(record.AcqProp.*field, kNoKind); });
}

// Seconds and nanoseconds as a decimal number without trailing zeros, but
// with at least one digit behind the point.
std::string timeStampText(const uint32_t (&stamp)[2]) {
  // Two 32-bit numbers need at most ten digits each, with the point and the terminator 22
  // characters in all.
  char text[32];
  // The nanoseconds are padded to nine digits; without the leading zeros, 5000000 ns would read as
  // .5 s instead of .005 s. The pair {1700000000, 500000000} gives "1700000000.500000000", which
  // the loop below cuts to "1700000000.5".
  std::snprintf(text, sizeof text, "%u.%09u", stamp[0], stamp[1]);
  std::string result = text;
  while (result.back() == '0') result.pop_back();
  // The loop stops at the point at the latest, so zeros of the seconds survive: {10, 0} shrinks
  // from "10.000000000" to "10." and gets one zero back, "10.0".
  if (result.back() == '.') result.push_back('0');
  return result;
}

// The length 2 is part of the member pointer's type, so timeStampText can bind to the array
// directly and a field of another size does not compile.
int answerTimeStamp(const char* function, uint32_t (BOARD_ACQUISITION_PROP::*field)[2], int nBoardNo, int nTargetNo,
                    std::string& sval) {
  return answerAcqField(function, nBoardNo, nTargetNo, sval,
                        [&](const BOARD_PROP& record) { return timeStampText(record.AcqProp.*field); });
}

int answerResolution(const char* function, int block, int nBoardNo, int nTargetNo, std::string& sval) {
  return answerAcqField(function, nBoardNo, nTargetNo, sval, [block](const BOARD_PROP& record) {
    const uint32_t resolution = record.SampleRateInfo[block].Resolution;
    const std::string name = codeName(resolution, kNoKind);
    // An empty name means that the resolution has no name, not that something failed. The number
    // is printed then, where passing the name on would answer an empty text.
    return name.empty() ? std::to_string(resolution) : name;
  });
}

// The whole text of a check getter's request as a float; 100007 otherwise.
bool readRequest(const std::string& sval, float& value) {
  double number = 0.0;
  // The range test must come before the cast, because converting a double beyond the float range
  // is undefined: "1e39" is refused, FLT_MAX being about 3.4e38. fabs makes it cover negative
  // numbers too. value is untouched on refusal, and both callers answer ERR_PARAM_INVALID.
  if (!readWholeNumber(sval.c_str(), number) || std::fabs(number) > FLT_MAX) return false;
  value = static_cast<float>(number);
  return true;
}

}  // namespace

// The first "ADCFeatures" entry whose rate is not below the requested one;
// an empty entry when there is none.
Prop::IDElement getADCFeaturesNode(int nBoardNo, float rate) {
  korva_trace::AdcFeaturesNodeTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "getADCFeaturesNode", nBoardNo, rate);
  // An invalid board is treated like a board without the property: both end in the empty entry,
  // with no error code to tell them apart.
  const Prop::Property* features = validBoard(nBoardNo) ? acqProperty(nBoardNo, "ADCFeatures") : nullptr;
  if (features) {
    // Nothing is sorted here, the first hit in list order wins, so the list has to run from low to
    // high rates for the hit to be the nearest one. With 51200, 102400 and 204800, a request of
    // 60000 or of 102400 gives the 102400 entry, and 300000 gives none.
    for (const Prop::IDElement& entry : features->values) {
      // The tag is tested before asFloat, so entries of another kind are passed over. The entry is
      // returned as a copy.
      if (entry.value.tag() == Prop::ValueVariant::Float && rate <= entry.value.asFloat()) return entry;
    }
  }
  // Also reached by a rate that is not a number, since no comparison with it holds. The empty
  // entry has no attributes, which sends the band and delay look-ups to their fallback values.
  return {};
}

// Answers the name of the stored code; nothing is computed from the current sample rate.
int GetOversampling_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetOversampling_Str", &BOARD_ACQUISITION_PROP::OverSampling, 0xC0000u, nBoardNo, nTargetNo, sval);
}

int GetSampleRate_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerRate("GetSampleRate_Str", 0, nBoardNo, nTargetNo, sval);
}

int GetOutputSampleRate_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerRate("GetOutputSampleRate_Str", 1, nBoardNo, nTargetNo, sval);
}

int GetAcqSampleRateDivider_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerAcqField("GetAcqSampleRateDivider_Str", nBoardNo, nTargetNo, sval,
                        [](const BOARD_PROP& record) { return std::to_string(record.AcqProp.SampleRateDivider); });
}

int GetAcqStartCounter_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerAcqField("GetAcqStartCounter_Str", nBoardNo, nTargetNo, sval,
                        [](const BOARD_PROP& record) { return std::to_string(record.AcqProp.StartCounter); });
}

int GetAcqStartDelay_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerAcqField("GetAcqStartDelay_Str", nBoardNo, nTargetNo, sval, [](const BOARD_PROP& record) {
    std::ostringstream text;
    // Value and unit are written as one text, so the answer cannot be mistaken for a bare number.
    writeValueUnit(text, VALUEUNIT{record.AcqProp.StartDelay.value, record.AcqProp.StartDelay.unit});
    return text.str();
  });
}

int GetBoardResolutionAI_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerResolution("GetBoardResolutionAI_Str", 0, nBoardNo, nTargetNo, sval);
}

int GetBoardResolutionAO_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerResolution("GetBoardResolutionAO_Str", 1, nBoardNo, nTargetNo, sval);
}

int GetBoardOperationMode_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetBoardOperationMode_Str", &BOARD_ACQUISITION_PROP::OperationMode, 0x10000u, nBoardNo, nTargetNo,
                    sval);
}

int GetBoardExtTrig_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetBoardExtTrig_Str", &BOARD_ACQUISITION_PROP::ExtTrigger, 0x20000u, nBoardNo, nTargetNo, sval);
}

int GetBoardExtClk_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetBoardExtClk_Str", &BOARD_ACQUISITION_PROP::ExtClk, 0x30000u, nBoardNo, nTargetNo, sval);
}

int GetBoardStartCond_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetBoardStartCond_Str", &BOARD_ACQUISITION_PROP::StartCondition, 0x40000u, nBoardNo, nTargetNo,
                    sval);
}

int GetBoardEnableSyncDma_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetBoardEnableSyncDma_Str", &BOARD_ACQUISITION_PROP::syncDmaEnabled, 0xE0000u, nBoardNo, nTargetNo,
                    sval);
}

int GetBoardClockSelect_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetBoardClockSelect_Str", &BOARD_ACQUISITION_PROP::ClockSelect, 0xF0000u, nBoardNo, nTargetNo,
                    sval);
}

int GetTimingTimeSource_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetTimingTimeSource_Str", &BOARD_ACQUISITION_PROP::TimeSource, 0x70000u, nBoardNo, nTargetNo,
                    sval);
}

int GetTimingOptionIrig_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetTimingOptionIrig_Str", &BOARD_ACQUISITION_PROP::OptionIrig, 0x80000u, nBoardNo, nTargetNo,
                    sval);
}

int GetTimingOptionGPS_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetTimingOptionGPS_Str", &BOARD_ACQUISITION_PROP::OptionGPS, 0x90000u, nBoardNo, nTargetNo, sval);
}

// This option is a float, unlike its neighbours OptionIrig and OptionGPS, which are codes; hence
// the other helper.
int GetTimingOptionGPSUart_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerNumber("GetTimingOptionGPSUart_Str", &BOARD_ACQUISITION_PROP::OptionGPSUart, nBoardNo, nTargetNo, sval);
}

int GetTimingExtClkDiv_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerNumber("GetTimingExtClkDiv_Str", &BOARD_ACQUISITION_PROP::OptionExtClkDiv, nBoardNo, nTargetNo, sval);
}

int GetTimingExtClkSrc_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetTimingExtClkSrc_Str", &BOARD_ACQUISITION_PROP::OptionExtClkSrc, 0xA0000u, nBoardNo, nTargetNo,
                    sval);
}

int GetTimingIrigOut_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetTimingIrigOut_Str", &BOARD_ACQUISITION_PROP::IrigOut, 0x60000u, nBoardNo, nTargetNo, sval);
}

int GetTimingEnable_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerCode("GetTimingEnable_Str", &BOARD_ACQUISITION_PROP::Enable, 0x60000u, nBoardNo, nTargetNo, sval);
}

int GetTimingPropCoef_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerNumber("GetTimingPropCoef_Str", &BOARD_ACQUISITION_PROP::PropCoeff, nBoardNo, nTargetNo, sval);
}

int GetTimingIntCoef_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerNumber("GetTimingIntCoef_Str", &BOARD_ACQUISITION_PROP::IntCoeff, nBoardNo, nTargetNo, sval);
}

int GetTimingControlValue_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerNumber("GetTimingControlValue_Str", &BOARD_ACQUISITION_PROP::ControlValue, nBoardNo, nTargetNo, sval);
}

int GetTimingCorrLimitValue_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerAcqField("GetTimingCorrLimitValue_Str", nBoardNo, nTargetNo, sval, [](const BOARD_PROP& record) {
    const BoardValueWithUnit& limit = record.AcqProp.CorrLimit;
    // The test comes first because a marker is no amount: through writeValueUnit it would appear
    // as an ordinary number with a unit.
    if (isPropertyMarkerValue(limit.value)) return formatAcqValue(limit.value, kNoKind);
    std::ostringstream text;
    writeValueUnit(text, asValueUnit(limit));
    return text.str();
  });
}

int GetTimingDelayCompValue_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerNumber("GetTimingDelayCompValue_Str", &BOARD_ACQUISITION_PROP::DelayComp, nBoardNo, nTargetNo, sval);
}

int GetTimingSysTimeYear_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerNumber("GetTimingSysTimeYear_Str", &BOARD_ACQUISITION_PROP::Year, nBoardNo, nTargetNo, sval);
}

int GetTimingSysTimeDay_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerNumber("GetTimingSysTimeDay_Str", &BOARD_ACQUISITION_PROP::Day, nBoardNo, nTargetNo, sval);
}

int GetTimingSysTimeSecond_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerNumber("GetTimingSysTimeSecond_Str", &BOARD_ACQUISITION_PROP::Second, nBoardNo, nTargetNo, sval);
}

int GetTimingSysTimeSubSec_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerNumber("GetTimingSysTimeSubSec_Str", &BOARD_ACQUISITION_PROP::SubSecValue, nBoardNo, nTargetNo, sval);
}

int GetTimingSysTimeTime_UnixTimestamp_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerTimeStamp("GetTimingSysTimeTime_UnixTimestamp_Str", &BOARD_ACQUISITION_PROP::SystemTime, nBoardNo,
                         nTargetNo, sval);
}

int GetTimingAcqStartTime_UnixTimestamp_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerTimeStamp("GetTimingAcqStartTime_UnixTimestamp_Str", &BOARD_ACQUISITION_PROP::AcqStartTime, nBoardNo,
                         nTargetNo, sval);
}

std::string formatFilterValue(float value) {
  // Must come before the size test: the not-used marker 2147482624.0 is above 1 and would
  // otherwise print as a plain whole number.
  if (isPropertyMarkerValue(value)) return formatAcqValue(value, kNoKind);
  // The precision counts significant digits, not decimals: 0.333 gives "0.33", 0.0123 gives
  // "0.012" and 0.999 gives "1". Negative values take this branch as well, so -250 gives
  // "-2.5e+02".
  if (value < 1.0f) {
    std::ostringstream text;
    text.precision(2);
    text << value;
    return text.str();
  }
  // Rounded in floating point and printed without a cast: a huge value (or
  // infinity) prints as the number it is.
  char text[64];
  // std::round takes halves away from zero, while %.0f alone would take a tie to the even
  // neighbour: 2.5 gives "3" here, not "2". The largest float has 39 digits and fits the buffer.
  std::snprintf(text, sizeof text, "%.0f", std::round(static_cast<double>(value)));
  return text;
}

int GetFilterExtClk_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  korva_trace::ExternalFilterGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetFilterExtClk_Str", nBoardNo,
                                               nTargetNo);
  // The check is repeated in both filter getters because their trace type takes no sval, so they
  // do not go through answerAcqField.
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  sval = formatFilterValue(boardRecord(nBoardNo).AcqProp.FilterExtClk);
  return ERR_NONE;
}

int GetFilterExtTrg_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  korva_trace::ExternalFilterGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetFilterExtTrg_Str", nBoardNo,
                                               nTargetNo);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  sval = formatFilterValue(boardRecord(nBoardNo).AcqProp.FilterExtTrg);
  return ERR_NONE;
}

int GetACQCLKChainInfo_Str(int nBoardNo, int nTargetNo, std::string& sval) {
  return answerAcqField("GetACQCLKChainInfo_Str", nBoardNo, nTargetNo, sval, [](const BOARD_PROP& record) {
    // ClockChain lies beside AcqProp in the board record, not inside it, and is within reach only
    // because the helper passes the whole record.
    const BOARD_CLOCK_CHAIN& chain = record.ClockChain;
    char text[160];
    // PllClk is padded to eleven characters, so 49.152 appears as four blanks and "49.1520"; a
    // reader that splits the text must allow for them. A text too long for the buffer is cut.
    std::snprintf(text, sizeof text, "PllClk: %11.4f [P: %u; Q: %u; PDiv: %u]; ACQ_SRC_DIV: %u; Skipper: %u",
                  chain.PllClk, chain.P, chain.Q, chain.PDiv, chain.ACQ_SRC_DIV, chain.Skipper);
    return std::string(text);
  });
}

int GetSampleRateCheck_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "GetSampleRateCheck_Str", nBoardNo,
                                       nChannelNo, sval);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  float requested = 0.0f;
  // sval still holds the request here, so it must be read before it is cleared. Text that is no
  // number leaves with sval unchanged, whereas a missing "SampleRate" property leaves it empty.
  if (!readRequest(sval, requested)) return ERR_PARAM_INVALID;
  sval.clear();
  const Prop::Property* property = acqProperty(nBoardNo, "SampleRate");
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "SampleRate not found");
    return ERR_INTERNAL_ERROR;
  }
  // The rate the setter would take, without storing it or raising a flag.
  float rate = requested;
  // With programmable limits, rate is what CheckProgMinMax leaves in it. Only a property without
  // such limits goes on to AdjustFloatToHigher.
  if (CheckProgMinMax(nullptr, &rate, requested, *property) == kNoProgLimits) {
    float rounded = 0.0f;
    (void)AdjustFloatToHigher(nullptr, &rounded, requested, *property);
    rate = rounded;
  }
  // Preset to the case without oversampling: the converter runs at the rate itself, with factor 1.
  double converterRate = rate;
  int factor = 1;
  calcOversampling(nBoardNo, rate, &converterRate, &factor);
  // Narrowed to float first, so that actual starts out equal to the float that the next line
  // passes as the wanted rate.
  double actual = static_cast<float>(converterRate);
  const int result = calculateActualSamplingRate(nBoardNo, static_cast<float>(actual), actual);
  // The calculation above is for the converter's rate; dividing by the factor leads back to the
  // rate of the data. For 1000 Hz with factor 128 the converter runs at 128000 Hz, and 128000 /
  // 128 gives 1000 again.
  actual /= factor;
  // Negative results are logged as warnings, positive ones as errors. Neither ends the function:
  // the computed rate still goes into sval and the code is returned beside it.
  if (result < 0) {
    KORVA_TRACE_LOG(trace, LogOnWarning, "{}", getErrorConstantText(result));
  } else if (result > 0) {
    KORVA_TRACE_LOG(trace, LogOnError, "{}", getErrorConstantText(result));
  }
  char text[64];
  // %f prints six decimals, so 1000 reads "1000.000000", unlike the "1000" of GetSampleRate_Str.
  std::snprintf(text, sizeof text, "%f", actual);
  sval = text;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Resulting SampleRate:  std::string sval = '{}',", sval);
  return result;
}

int GetAFSpanCheck_Str(int nBoardNo, int nChannelNo, std::string& sval) {
  korva_trace::StringGetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "GetAFSpanCheck_Str", nBoardNo,
                                       nChannelNo, sval);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  float span = kDefaultAFSpan;
  float requested = 0.0f;
  if (!readRequest(sval, requested)) return ERR_PARAM_INVALID;
  sval.clear();
  (void)getAFSpanForSamplerate(nBoardNo, requested, &span);
  // The code of the look-up above is dropped because the only thing it refuses is an invalid
  // board, and that was ruled out at the start.
  sval = printG(span);
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Resulting AFSpan:  std::string sval = '{}',", sval);
  return ERR_NONE;
}

int getAFSpanForSamplerate(int nBoardNo, float rate, float* span) {
  korva_trace::AfSpanForRateTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "getAFSpanForSamplerate", nBoardNo, rate,
                                        span);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  // Has to be a named local: attribute points into this copy and is good only as long as entry
  // lives.
  const Prop::IDElement entry = getADCFeaturesNode(nBoardNo, rate);
  const Prop::ValueVariant* attribute = entry.attributes.find("AFSpan");
  // No matching entry and an entry without "AFSpan" look the same here, and both give 0.8. A null
  // span merely skips the write.
  if (span) *span = attribute ? attribute->asFloat() : kDefaultAFSpan;
  return ERR_NONE;
}

int getADCDelayForSamplerate(int nBoardNo, float rate, int* delay) {
  korva_trace::AdcDelayForRateTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "getADCDelayForSamplerate", nBoardNo,
                                          rate, delay);
  // Nothing to fill in counts as success here, while GetADCDelay refuses a null pointer itself.
  // The board number is not checked in this function but goes straight to the board manager.
  if (!delay) return ERR_NONE;
  const int32_t archetype = getBoardMgr().part<BoardIdentity>(nBoardNo)->getArchetype();
  // For these two archetypes the delay is a fixed time turned into samples, and "ADCFeatures" is
  // not consulted. At 100000 Hz a sample lasts 10 microseconds, so 20 / 10 gives 2; at 48000 Hz it
  // is 20 / 20.83, about 0.96, rounded to 1.
  if (archetype == 4 || archetype == 17) {
    // 20 microseconds' worth of converter samples, rounded half away from
    // zero; a rate that gives no int (not finite, huge) gives 0.
    const double samples = std::round(20.0 / (1000000.0 / static_cast<double>(rate)));
    *delay = std::isfinite(samples) && std::fabs(samples) < 2147483647.0 ? static_cast<int>(samples) : 0;
    return ERR_NONE;
  }
  const Prop::IDElement entry = getADCFeaturesNode(nBoardNo, rate);
  // A missing entry and an entry without "Delay" both end in a delay of 0 with ERR_NONE, so the
  // caller cannot tell them from a real 0.
  const Prop::ValueVariant* attribute = entry.attributes.find("Delay");
  *delay = attribute ? attribute->asInt() : 0;
  return ERR_NONE;
}

int GetADCDelay(int nBoardNo, int* nADCDelay) {
  korva_trace::AdcDelayTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "GetADCDelay", nBoardNo, nADCDelay);
  if (!nADCDelay) return ERR_PARAM_INVALID;
  // Uses the real rate, not the stored SampleRate that GetSampleRate_Str prints. It is narrowed to
  // float because the look-up compares it with float entries.
  const auto rate = static_cast<float>(getBoardMgr().part<BoardRings>(nBoardNo)->getRealSampleRate(0));
  const int result = getADCDelayForSamplerate(nBoardNo, rate, nADCDelay);
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(nBoardNo)->getRawBoard();
  // A missing record counts as divisor 0, and 0 means that the delay is left as looked up; the
  // test below also prevents a division by zero.
  const uint32_t divisor = record ? record->SampleRateInfo[0].ClockDivisor : 0;
  // Has to follow the look-up, which writes *nADCDelay afresh. The division is unsigned, counts on
  // a delay that is not negative, and drops the remainder: 39 with divisor 2 gives 19.
  if (divisor != 0) *nADCDelay = static_cast<int>(static_cast<uint32_t>(*nADCDelay) / divisor);
  // With a non-null pointer the look-up has no result other than ERR_NONE, so this is ERR_NONE
  // too.
  return result;
}
