// Both DAC codes of a dual-DAC excitation circuit: the requested quantity
// from its own tables, the other one from the family's conversion of the
// request.
#include "AiCalSupport.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardProp.h"
#include "DualDacExcitationHandler.h"
#include "ErrorMerge.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "signatures/CanFilterCalSignatures.h"

namespace paramupdateai {
namespace {

using namespace detail;

// Turns a channel's stored excitation into two DAC codes, voltage in slot a and current in slot b.
// The unit of the stored value picks the entry method, which computes its own quantity, converts
// the request to the other one and calls its sibling with the "given" flag set. That flag keeps
// the sibling from converting back, so the mutual call ends after one step. Return codes are
// merged along the way, and a failed call can leave the first DAC and its tag already written.
constexpr std::uint32_t kVoltageKind = 0x00010000u;
constexpr std::uint32_t kCurrentKind = 0x00020000u;

}  // namespace

DualDacExcitationHandler::DualDacExcitationHandler(Conversion currentToVoltage, Conversion voltageToCurrent)
    : currentToVoltage_(std::move(currentToVoltage)),
      voltageToCurrent_(std::move(voltageToCurrent)),
      voltage_(kVolt, "AI_ExcVoltage", "ExcVoltage"),
      current_(kMilliAmpere, "AI_ExcCur", "ExcCur") {}

int DualDacExcitationHandler::GetExcitationDACValues(int boardno, int channelno, ExcVals& dac_a, ExcVals& dac_b,
                                                     int& TableTag_a, int& TableTag_b) const {
  korva_trace::DualDacValuesTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                        "paramupdateai::DualDacExcitationHandler::GetExcitationDACValues", boardno,
                                        channelno, &dac_a, &dac_b, &TableTag_a, &TableTag_b);
  // Both indices are used directly on g_boardProps and AiChnProp below, so this test must come
  // before the record is read.
  if (boardno < 0 || boardno >= kBoardPropCount || channelno < 0 || channelno >= kAiChannels) {
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  const BOARD_AI_CHANNEL_PROP& record = g_boardProps[boardno].AiChnProp[channelno];
  const VALUEUNIT excitation{record.Excitation, record.ExcitationUnit};
  // The marker sits in the value itself, so it is tested before the unit; otherwise it would be
  // taken for a requested amount.
  if (excitation.Val == static_cast<float>(PROP_MARKER_NOT_SUPPORTED)) {
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
  // Neither quantity is given yet, hence false in both calls, which makes both DACs be computed.
  switch (unitKind(excitation)) {
    case kCurrentKind:
      return GetExcitationDACValues_Current(boardno, channelno, excitation, false, dac_a, dac_b, TableTag_a,
                                            TableTag_b);
    case kVoltageKind:
      return GetExcitationDACValues_Volt(boardno, channelno, excitation, false, dac_a, dac_b, TableTag_a, TableTag_b);
    default:
      return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }
}

// The requested quantity's DAC from its own tables; unless that failed or
// the other DAC is given, the other quantity through the conversion and its
// DAC (by `other`).
int DualDacExcitationHandler::requestThenOther(const ExcitationCalculator& own, const Conversion& conversion,
                                               int boardno, int channelno, const VALUEUNIT& excvu, bool otherGiven,
                                               ExcVals& ownOut, int& ownTag,
                                               const std::function<int(const VALUEUNIT&)>& other) {
  const int r1 = own.calculateDac(boardno, channelno, excvu, ownOut, ownTag);
  int result = mergeErrorCode(0, r1);
  // Only a positive code stops the sequence; zero or a negative one goes on to the other quantity.
  // With otherGiven set, this return is what ends the recursion between the two methods.
  if (r1 > 0 || otherGiven) return result;
  VALUEUNIT converted{0.0f, 0xFFFF0000u};
  result = mergeErrorCode(result, conversion(excvu, converted));
  return mergeErrorCode(result, other(converted));
}

int DualDacExcitationHandler::GetExcitationDACValues_Volt(int boardno, int channelno, const VALUEUNIT& excvu,
                                                          bool current_given, ExcVals& dacout_a, ExcVals& dacout_b,
                                                          int& TableTag_a, int& TableTag_b) const {
  korva_trace::DualDacVoltageTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                         "paramupdateai::DualDacExcitationHandler::GetExcitationDACValues_Volt",
                                         boardno, channelno, excvu, current_given, &dacout_a, &dacout_b);
  // For a request of 5 V with current_given false, voltage_ fills dacout_a and TableTag_a,
  // voltageToCurrent_ yields a current, and the lambda fills dacout_b and TableTag_b from it. With
  // current_given true only the slot a pair is written.
  return korva_trace::logResult(
      trace, requestThenOther(voltage_, voltageToCurrent_, boardno, channelno, excvu, current_given, dacout_a,
                              TableTag_a, [&](const VALUEUNIT& current) {
                                // The sibling needs a reference for the voltage slot but does not
                                // write it when the voltage is given. Passing scratch keeps
                                // dacout_a, already computed from the request, out of its reach.
                                ExcVals scratch;
                                return GetExcitationDACValues_Current(boardno, channelno, current, true, scratch,
                                                                      dacout_b, TableTag_a, TableTag_b);
                              }));
}

int DualDacExcitationHandler::GetExcitationDACValues_Current(int boardno, int channelno, const VALUEUNIT& excvu,
                                                             bool voltage_given, ExcVals& dacout_a, ExcVals& dacout_b,
                                                             int& TableTag_a, int& TableTag_b) const {
  korva_trace::DualDacCurrentTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                         "paramupdateai::DualDacExcitationHandler::GetExcitationDACValues_Current",
                                         boardno, channelno, excvu, voltage_given, &dacout_a, &dacout_b);
  // Mirrors the voltage method with the slots swapped: the own result goes to b and the converted
  // one to a, so callers find voltage in a and current in b whichever was requested.
  return korva_trace::logResult(
      trace, requestThenOther(current_, currentToVoltage_, boardno, channelno, excvu, voltage_given, dacout_b,
                              TableTag_b, [&](const VALUEUNIT& voltage) {
                                ExcVals scratch;
                                return GetExcitationDACValues_Volt(boardno, channelno, voltage, true, dacout_a, scratch,
                                                                   TableTag_a, TableTag_b);
                              }));
}

}  // namespace paramupdateai
