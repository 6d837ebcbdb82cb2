// The acquisition and output sample rates and the oversampling mode. A
// requested rate is clamped or rounded to what the board description
// allows; the converter then runs at a whole multiple of it (the
// oversampling factor), and the host sees the rate the clock really
// reaches divided by that factor. The output rate follows the acquisition
// rate onto a whole divisor or multiple of it.
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <string>

#include "AcqPropSupport.h"
#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardDocuments.h"
#include "BoardIdentity.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "ParamUpdateAcq.h"
#include "StringUtils.h"
#include "korva_core/Seams.h"
#include "signatures/PropertyHandlerSignatures.h"
#include "signatures/SharedSignatures.h"
#include "xpugi/text.h"

using namespace acqprop;

namespace {

// Carries a requested rate from text or record into the board record, where SampleRateInfo[0]
// holds the acquisition rate and SampleRateInfo[1] the output rate. The text setters parse, refuse
// while an acquisition runs, and hand over to the record setters. SetSampleRate limits the value,
// multiplies it by the factor from calcOversampling, asks for the rate the clock reaches, divides
// the factor out again and lets fitOutputSampleRate realign the output rate. fitOutputSampleRate
// and SetOutputSampleRate call each other, so a depth count travels between them to end the
// recursion. Positive results are errors, negative ones warnings.
constexpr uint32_t kOversamplingKind = 0xC0000u;
// A fit that starts at depth 0 can request up to five corrected rates; a pass that arrives at
// depth 5 answers with the warning instead of trying again.
constexpr int kMaxFitDepth = 5;

// The text of a rate request: a null text 100007, a text that is not a
// number (alone or in the item's unit, or no float) notValid.
int readRate(int board, const char* item, const char* text, int notValid, float& rate) {
  if (!text) return ERR_PARAM_INVALID;
  double number = 0.0;
  // The FLT_MAX test has to precede the cast, because converting a double beyond float's range is
  // undefined: 1e39 is refused here.
  if (!readPropertyNumber(text, acqProperty(board, item), number) || std::fabs(number) > FLT_MAX) return notValid;
  rate = static_cast<float>(number);
  return ERR_NONE;
}

void logClockResult(int result) {
  // The sign picks the log level and zero logs nothing. The caller still merges the same code into
  // its own result.
  if (result < 0) {
    KORVA_LOG(LogOnWarning, "{}", getErrorConstantText(result));
  } else if (result > 0) {
    KORVA_LOG(LogOnError, "{}", getErrorConstantText(result));
  }
}

// Whether a rate is a usable number of samples per second.
bool usableRate(float rate) { return std::isfinite(rate) && rate > 0.0f && !isNotUsed(rate); }

}  // namespace

int SetSampleRate_Str(int nBoardNo, int nChannelNo, const char* String) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetSampleRate_Str", nBoardNo, nChannelNo,
                                       String);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  float rate = 0.0f;
  if (const int rc = readRate(nBoardNo, "SampleRate", String, ERROR_SAMPLERATE_NOT_VALID, rate); rc != ERR_NONE)
    return rc;
  // The running check sits here and not in SetSampleRate, so code calling SetSampleRate directly
  // gets no such check.
  if (boardRecord(nBoardNo).AcqRunning) return ERR_DAQ_ALREADY_STARTED;
  ANALOG_DATA_ACQUISITION_PARAMETER request;
  request.SampleRate = rate;
  return SetSampleRate(nBoardNo, nChannelNo, request);
}

// The stored field doubles as working storage: it takes the limited host rate, then the converter
// rate, and ends as the reached rate divided by the factor. With 11000 and a factor of 900 it
// holds 11000, then 9900000, then 11000 again if the clock reaches that rate exactly.
int SetSampleRate(int nBoardNo, int nTargetNo, ANALOG_DATA_ACQUISITION_PARAMETER BrdAcqProp) {
  korva_trace::SampleRateSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetSampleRate", nBoardNo, nTargetNo,
                                           BrdAcqProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const Prop::Property* property = acqProperty(nBoardNo, "SampleRate");
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "SampleRate not found");
    return ERR_INTERNAL_ERROR;
  }
  BOARD_PROP& record = boardRecord(nBoardNo);
  float& stored = record.SampleRateInfo[0].SampleRate;
  uint8_t changed = 0;
  int e = ERR_NONE;
  // CheckProgMinMax serves a property with a programmable range and writes the stored value
  // itself. kNoProgLimits says there is no such range, and AdjustFloatToHigher then chooses the
  // value.
  switch (CheckProgMinMax(&changed, &stored, BrdAcqProp.SampleRate, *property)) {
    case ERR_NONE:
      break;
    case kAdjustedTooHigh:
    case kAdjustedTooLow:
      e = WARNING_SAMPLERATE_ADJUSTED;
      break;
    case kNoProgLimits:
      switch (const int adjusted = AdjustFloatToHigher(&changed, &stored, BrdAcqProp.SampleRate, *property)) {
        case kValueAdjusted:
          e = WARNING_SAMPLERATE_ADJUSTED;
          break;
        case kValueNotUsed:
          e = WARNING_SAMPLERATE_NOT_USED;
          break;
        case kAdjustedTooHigh:
          // The errors of this inner switch do not return at once: the clock calculation below
          // still runs on the stored value, and its result is merged with the error.
          e = ERROR_SAMPLERATE_TO_HIGH;
          break;
        case kAdjustedTooLow:
          e = ERROR_SAMPLERATE_TO_LOW;
          break;
        case kValueNotValid:
          e = ERROR_SAMPLERATE_NOT_VALID;
          break;
        default:
          e = adjusted;
          break;
      }
      break;
    default:
      return ERROR_SAMPLERATE_NOT_VALID;
  }
  if (changed) raise(record.UpdateState.AcqUpdate);

  double converterRate = stored;
  int factor = 1;
  // Works on the limited rate and not the requested one, so the factor belongs to the value that
  // was stored.
  calcOversampling(nBoardNo, stored, &converterRate, &factor);
  stored = static_cast<float>(converterRate);
  double actual = stored;
  const int f = calculateActualSamplingRate(nBoardNo, stored, actual);
  logClockResult(f);
  int result = mergeErrorCode(e, f);
  // The factor is at least 1 on every path of calcOversampling, so the division is defined. A
  // clock that reaches 5000000 at factor 500 stores 10000.
  stored = static_cast<float>(actual / factor);

  if (result <= 0) {
    result = mergeErrorCode(result, fitOutputSampleRate(nBoardNo, 0));
    // The declared count is cut to 32: a board declaring 40 has channels 0 to 31 marked.
    const uint32_t channels = std::min<uint32_t>(record.FeatureInfo.Declared.AI, 32);
    for (uint32_t channel = 0; channel < channels; ++channel) {
      record.UpdateState.AiChannel[channel].UpdateNeeded = 1;
      (void)korva_seams::updateEffectiveDelayCompensation(nBoardNo, static_cast<int>(channel));
    }
  }
  return result;
}

int SetOutputSampleRate_Str(int nBoardNo, int nChannelNo, const char* String) {
  korva_trace::StringSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetOutputSampleRate_Str", nBoardNo,
                                       nChannelNo, String);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  float rate = 0.0f;
  if (const int rc = readRate(nBoardNo, "OutputSampleRate", String, ERROR_OUTPUT_SAMPLERATE_NOT_VALID, rate);
      rc != ERR_NONE)
    return rc;
  if (boardRecord(nBoardNo).AcqRunning) return ERR_DAQ_ALREADY_STARTED;
  ANALOG_DATA_ACQUISITION_PARAMETER request;
  request.SampleRate = rate;
  return SetOutputSampleRate(nBoardNo, nChannelNo, request, 0);
}

int SetOutputSampleRate(int nBoardNo, int nTargetNo, ANALOG_DATA_ACQUISITION_PARAMETER BrdAcqProp, int depth) {
  korva_trace::SampleRateSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetOutputSampleRate", nBoardNo,
                                           nTargetNo, BrdAcqProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  BOARD_PROP& record = boardRecord(nBoardNo);
  float& stored = record.SampleRateInfo[1].SampleRate;
  // A stored marker ends the call before anything is written, so a board without an output rate
  // keeps it.
  if (isNotUsed(stored)) return WARNING_OUTPUT_SAMPLERATE_NOT_USED;
  const Prop::Property* property = acqProperty(nBoardNo, "OutputSampleRate");
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "OutputSampleRate not found");
    return ERR_INTERNAL_ERROR;
  }
  uint8_t changed = 0;
  int result = CheckProgMinMax(&changed, &stored, BrdAcqProp.SampleRate, *property);
  if (result == kValueNotValid) return ERROR_OUTPUT_SAMPLERATE_NOT_VALID;
  if (result == kNoProgLimits) {
    result = AdjustFloatToHigher(&changed, &stored, BrdAcqProp.SampleRate, *property);
    // Raised ahead of the refusals below, since the stored value may have changed even when the
    // code is an error.
    if (changed) raise(record.UpdateState.AcqUpdate);
    if (result == kAdjustedTooHigh) return ERROR_OUTPUT_SAMPLERATE_TO_HIGH;
    if (result == kAdjustedTooLow) return ERROR_OUTPUT_SAMPLERATE_TO_LOW;
    if (result == kValueNotValid) return ERROR_OUTPUT_SAMPLERATE_NOT_VALID;
    if (result > 0) return result;
  }
  if (changed) raise(record.UpdateState.AcqUpdate);
  // A rate kept at a limit is not the one asked for: said as the sample
  // rate says it.
  const int clamped = result == kAdjustedTooHigh || result == kAdjustedTooLow ? WARNING_OUTPUT_SAMPLERATE_ADJUSTED : 0;
  return mergeErrorCode(clamped, fitOutputSampleRate(nBoardNo, depth));
}

// Dividing the larger rate by the smaller lets one test cover divisors and multiples. At 10000
// acquired and 3000 out, the remainder is 1000 and the whole quotient 3, so the output becomes
// 10000 / 3 = 3333.33, above the request. At 3000 acquired and 10000 out it becomes 3000 * 3 =
// 9000, below it.
int fitOutputSampleRate(int nBoardNo, int depth) {
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  const BOARD_PROP& record = boardRecord(nBoardNo);
  const float c = record.SampleRateInfo[0].SampleRate;
  const float d = record.SampleRateInfo[1].SampleRate;
  // A zero, non-finite or not-used rate has no ratio to fit and counts as success; this also keeps
  // zero out of fmod and the division.
  if (!usableRate(c) || !usableRate(d)) return ERR_NONE;
  const float hi = std::max(c, d);
  const float lo = std::min(c, d);
  if (std::fmod(hi, lo) == 0.0f) return ERR_NONE;
  const float h = std::max(1.0f, std::trunc(hi / lo));
  const float fitted = c > d ? c / h : c * h;
  // Because c / h is rounded to float, fmod can leave a tiny remainder for a rate that is already
  // fitted. 3333.33 against 10000 yields itself again and stops here; without this test it would
  // be requested again until the depth limit.
  if (std::fabs(fitted - d) <= FLT_EPSILON) return ERR_NONE;
  if (depth < kMaxFitDepth) {
    ANALOG_DATA_ACQUISITION_PARAMETER request;
    request.SampleRate = fitted;
    // Going back through SetOutputSampleRate puts the fitted rate under the property's limits too.
    // If they move it, it is fitted again one level deeper.
    const int result = SetOutputSampleRate(nBoardNo, 0, request, depth + 1);
    if (result > 0) return result;
  }
  return WARNING_OUTPUT_SAMPLERATE_ADJUSTED;
}

int SetOversampling_Str(int nBoardNo, int nTargetNo, const char* value) {
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  BOARD_ACQUISITION_PROP record{};
  // An unknown word is not refused here; its code goes on to the list check in SetOversampling.
  record.OverSampling = wordCode(value, kOversamplingKind);
  return SetOversampling(nBoardNo, nTargetNo, record);
}

int SetOversampling(int nBoardNo, int nTargetNo, BOARD_ACQUISITION_PROP BrdAcqProp) {
  korva_trace::AcqSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetOversampling", nBoardNo, nTargetNo,
                                    BrdAcqProp);
  if (!validBoard(nBoardNo)) return ERR_BOARD_NOT_FOUND;
  (void)getBoardMgr();
  BOARD_PROP& record = boardRecord(nBoardNo);
  uint32_t& stored = record.AcqProp.OverSampling;
  if (stored == kNotUsed) return WARNING_OVERSAMPLING_NOT_USED;
  if (BrdAcqProp.OverSampling == stored) return ERR_NONE;
  const Prop::Property* property = acqProperty(nBoardNo, "OverSampling");
  if (!property) {
    KORVA_TRACE_LOG(trace, LogOnError, "Oversampling not found");
    return ERR_INTERNAL_ERROR;
  }
  if (!listHolds(*property, BrdAcqProp.OverSampling)) return ERROR_OVERSAMPLING_NOT_VALID;
  // The stored rates stay as they are. The new mode enters the factor when SetSampleRate next
  // runs.
  stored = BrdAcqProp.OverSampling;
  raise(record.UpdateState.AcqUpdate);
  return ERR_NONE;
}

// Needs the mode stored as 1 and the node present in the properties. Node text that is no whole
// number still gives true, with a rate of 0, and calcOversampling then ends at factor 1 unless a
// fixed factor applies.
bool supports_oversampling(int boardno, double* oversampling_sr) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "supports_oversampling", boardno);
  if (!validBoard(boardno) || boardRecord(boardno).AcqProp.OverSampling != 1) return false;
  const pugi::xml_document* document = getBoardMgr().part<BoardDocuments>(boardno)->getPropertiesXML();
  const pugi::xpath_node node = document ? document->document_element().select_node(
                                               "/Properties/AcquisitionProperties/AcqProp/OverSamplingSampleRate/ID0")
                                         : pugi::xpath_node();
  if (!node) {
    KORVA_TRACE_LOG(trace, LogOnError, "OverSamplingSampleRate not found.");
    return false;
  }
  double rate = 0.0;
  const std::string text = xpugi::getText(node);
  if (!readWholeNumber(text.c_str(), rate)) rate = 0.0;
  if (oversampling_sr) *oversampling_sr = rate;
  return true;
}

// A result of 0 means no fixed factor and sends calcOversampling to the computed quotient. The
// rate is truncated before the lookup, so 11000.9 uses the entry for 11000.
int getFixedOversamplingFactor(int boardno, double rate) {
  if (!validBoard(boardno)) return 1;
  if (!std::isfinite(rate) || rate < 0.0 || rate >= 2147483648.0) return 0;
  const auto r = static_cast<int32_t>(rate);
  const auto board = getBoardMgr().part<BoardIdentity>(boardno);
  const int32_t archetype = board->getArchetype();
  const auto pick = [r](std::initializer_list<std::pair<int32_t, int>> table) {
    for (const auto& [at, factor] : table) {
      if (at == r) return factor;
    }
    return 0;
  };
  switch (archetype) {
    case 1: {
      const std::string name = board->getInternalName();
      const auto startsWith = [&name](std::string_view prefix) {
        return name.size() >= prefix.size() && sameText(std::string_view(name).substr(0, prefix.size()), prefix);
      };
      if (startsWith("KORVA-4130-LV") || startsWith("KORVA-4130-ACC")) {
        return pick({{11000, 180}, {13000, 150}, {17000, 110}});
      }
      if (startsWith("KORVA-4113-LV")) return pick({{11000, 18}, {13000, 15}, {17000, 11}});
      return 0;
    }
    case 3:
    case 16:
    case 19:
    case 21:
    case 18: {
      // The factor is the whole quotient less the offset listed for the rate. For 11000, 5000000 /
      // 11000 is 454, less 4 gives 450; with the base of 2000000 it is 181 less 4, or 177. An
      // unlisted rate has offset 0 and gets no fixed factor.
      const int32_t base = archetype == 18 ? 2000000 : 5000000;
      if (r <= 0) return 0;
      const int offset = pick(
          {{3000, 1}, {6000, 1}, {14000, 1}, {18000, 1}, {666000, 1}, {7000, 2}, {11000, 4}, {17000, 4}, {19000, 3}});
      return offset == 0 ? 0 : base / r - offset;
    }
    case 4:
    case 17:
    case 22:
      return pick({{3000, 3330},
                   {6000, 1660},
                   {7000, 1420},
                   {9000, 1110},
                   {11000, 900},
                   {12000, 830},
                   {13000, 760},
                   {14000, 710},
                   {17000, 580},
                   {19000, 520}});
    default:
      return 0;
  }
}

// Caps the computed quotient; fixed factors bypass it. The final 1 keeps a computed factor at 1
// for the remaining archetypes.
int getMaxSkipper(int boardno) {
  if (!validBoard(boardno)) return 1;
  const int32_t archetype = getBoardMgr().part<BoardIdentity>(boardno)->getArchetype();
  if (archetype == 1 || archetype == 3 || archetype == 4 || (archetype >= 14 && archetype <= 22)) return 0xFFFFF;
  if (archetype == 2 || archetype == 7 || archetype == 8) return 4096;
  return 1;
}

int calcOversampling(int boardno, double rate, double* oversampledRate, int* factor) {
  double oversamplingRate = 0.0;
  int chosen = 1;
  if (supports_oversampling(boardno, &oversamplingRate)) {
    chosen = getFixedOversamplingFactor(boardno, rate);
    if (chosen == 0) {
      // A quotient that is no 32-bit number (a rate of 0 included) gives 1.
      const double quotient = rate > 0.0 ? oversamplingRate / rate : 0.0;
      const int32_t q = std::isfinite(quotient) && quotient > -2147483649.0 && quotient < 2147483648.0
                            ? static_cast<int32_t>(quotient)
                            : 1;
      // With an oversampling rate of 5000000 and a host rate of 1000, the quotient 5000 is cut to
      // 4096 on archetype 2 and kept on archetype 14. A quotient below 1 truncates to 0 and is
      // raised to 1.
      chosen = std::max(1, std::min(getMaxSkipper(boardno), q));
    }
  }
  if (factor) *factor = chosen;
  if (oversampledRate) *oversampledRate = chosen * rate;
  return ERR_NONE;
}
