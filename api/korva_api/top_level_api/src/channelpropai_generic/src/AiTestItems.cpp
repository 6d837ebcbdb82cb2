// The AI channel test and measurement items.
#include "AiTestItems.h"

#include <cmath>
#include <limits>
#include <memory>

#include "AiChannelAccess.h"
#include "AiSelfTestExecutors.h"
#include "AiValueText.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ChannelPropAiGeneric.h"
#include "StringUtils.h"
#include "TraceResultLog.h"
#include "ValueText.h"
#include "korva_core/Seams.h"
#include "signatures/ChannelEepromSignatures.h"

namespace {

constexpr int kAllBoardsSelector = 100010;
constexpr uint32_t kMilliseconds = 0x71003u;

// The driver's self-test executors; null with 100010 when it holds none,
// and with 100011 while no part of the library provides them.
std::shared_ptr<IfSelfTestAI> selfTestExecutors(int& result) {
  std::shared_ptr<IfSelfTestAI> executors;
  result = korva_seams::selfTestAIExecutors(executors);
  if (result == ERR_NONE && !executors) result = ERR_INTERNAL_ERROR;
  return result == ERR_NONE ? executors : nullptr;
}

template <class Run>
int withExecutors(Run run) {
  int result = ERR_NONE;
  const std::shared_ptr<IfSelfTestAI> executors = selfTestExecutors(result);
  return executors ? run(*executors) : result;
}

bool startsWithCancel(const char* text) {
  return text && StringUtils::startsWithNoCase(std::string_view(text), std::string_view("cancel"));
}

// A balance duration in whole milliseconds: a time of 1 ms up to the
// int32 range; the fraction is cut off.
bool balanceDuration(const char* text, int32_t& milliseconds) {
  const VALUEUNIT parsed = parseValueUnit(text ? text : "");
  if (!isValidValueUnit(parsed)) return false;
  const VALUEUNIT converted = convertValueUnit(parsed, kMilliseconds);
  if (!isValidValueUnit(converted)) return false;
  const double whole = std::trunc(static_cast<double>(converted.Val));
  if (!(whole >= 1.0 && whole <= std::numeric_limits<int32_t>::max())) return false;
  milliseconds = static_cast<int32_t>(whole);
  return true;
}

int startBalanceCheck(int board, int channel, const char* value, bool amplifier) {
  if (startsWithCancel(value)) {
    return board == kAllBoardsSelector ? korva_seams::cancelBalanceCheck() : ERR_NOT_SUPPORTED_FUNCTION;
  }
  int32_t milliseconds = 0;
  if (!balanceDuration(value, milliseconds)) return ERR_INVALID_VALUE;
  return amplifier ? korva_seams::performAmplifierBalanceCheck(board, channel, milliseconds)
                   : korva_seams::performSensorBalanceCheck(board, channel, milliseconds);
}

struct CheckSelection {
  const char* text;
  int selection;
};
constexpr CheckSelection kHardwareChecks[] = {
    {"", 1}, {"standardtest", 1}, {"factorytest", 2}, {"excitationtest", 3}, {"hsmulti_iepe_test", 4}};
constexpr CheckSelection kRangeChecks[] = {{"", 1}, {"factorytest", 2}};

// The selection of the text, or 0.
template <std::size_t N>
int checkSelection(const char* text, const CheckSelection (&table)[N]) {
  for (const CheckSelection& row : table) {
    if (StringUtils::equalsNoCase(text, row.text)) return row.selection;
  }
  return 0;
}

}  // namespace

int SetAmplifierOffsetTest_Str(int nTarget, int nSubTarget, const char* value) {
  korva_trace::AiTestSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetAmplifierOffsetTest_Str", nTarget,
                                       nSubTarget);
  return startBalanceCheck(nTarget, nSubTarget, value, true);
}
int GetAmplifierOffsetTest_Str(int nTarget, int nSubTarget, std::string& sval) {
  korva_trace::AiTestGetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "GetAmplifierOffsetTest_Str", nTarget,
                                       nSubTarget, sval);
  return korva_seams::getAmplifierBalanceCheckResults(nTarget, nSubTarget, sval);
}
int SetSensorOffsetTest_Str(int nTarget, int nSubTarget, const char* value) {
  korva_trace::AiTestSetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "SetSensorOffsetTest_Str", nTarget,
                                       nSubTarget);
  return startBalanceCheck(nTarget, nSubTarget, value, false);
}
int GetSensorOffsetTest_Str(int nTarget, int nSubTarget, std::string& sval) {
  korva_trace::AiTestGetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "GetSensorOffsetTest_Str", nTarget,
                                       nSubTarget, sval);
  return korva_seams::getSensorBalanceCheckResults(nTarget, nSubTarget, sval);
}

int SetChannelAIHardwareCheck_Str(int nTarget, int nSubTarget, const char* value) {
  if (!value) return ERR_PARAM_INVALID;
  const int selection = checkSelection(value, kHardwareChecks);
  if (selection == 0) return ERR_PARAM_INVALID;
  return withExecutors([&](IfSelfTestAI& e) { return e.performHWCheckAI(nTarget, nSubTarget, selection); });
}
int GetChannelAIHardwareCheck_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                  std::string& sval) {
  korva_trace::AiCheckGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelAIHardwareCheck_Str",
                                        Target.nNo, SubTarget.nNo, pcItem, sval);
  return korva_seams::getHardwareCheckResult(Target.nNo, SubTarget.nNo, SubTarget.text, sval);
}
int SetChannelAIHardwareCheckRange_Str(int nTarget, int nSubTarget, const char* value) {
  if (!value) return ERR_PARAM_INVALID;
  const int selection = checkSelection(value, kRangeChecks);
  if (selection == 0) return ERR_PARAM_INVALID;
  return withExecutors([&](IfSelfTestAI& e) { return e.performHWCheckRangeAI(nTarget, nSubTarget, selection); });
}
int GetChannelAIHardwareCheckRange_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char*,
                                       std::string& sval) {
  return korva_seams::getHardwareCheckRangeResult(Target.nNo, SubTarget.nNo, SubTarget.text, sval);
}

int SetChannelAIModeCheck_Str(int nTarget, int nSubTarget, const char*) {
  return withExecutors(
      [&](IfSelfTestAI& e) { return e.performModeChecks(ModeCheckExecutor::ModeChecks, nTarget, nSubTarget); });
}
int GetChannelAIModeCheck_Str(int nTarget, int nSubTarget, std::string& sval) {
  korva_trace::AiTestGetterTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "GetChannelAIModeCheck_Str", nTarget,
                                       nSubTarget, sval);
  return korva_seams::GetModeCheckResult(nTarget, nSubTarget, sval);
}
int SetChannelAICompletionVoltageMeasurement_Str(int nTarget, int nSubTarget, const char*) {
  return withExecutors([&](IfSelfTestAI& e) {
    return e.performModeChecks(ModeCheckExecutor::CompletionVoltageMeasurement, nTarget, nSubTarget);
  });
}
int GetChannelAICompletionVoltageMeasurement_Str(int nTarget, int nSubTarget, std::string& sval) {
  return korva_seams::GetCompletionVoltageMeasurementResult(nTarget, nSubTarget, sval);
}
int SetChannelAILineResitance_Str(int nTarget, int nSubTarget, const char*) {
  return withExecutors([&](IfSelfTestAI& e) {
    return e.performModeChecks(ModeCheckExecutor::LineResistanceMeasurement, nTarget, nSubTarget);
  });
}
int GetChannelAILineResitance_Str(int nTarget, int nSubTarget, std::string& sval) {
  return korva_seams::GetLineResistaneMeasurementResult(nTarget, nSubTarget, sval);
}
int SetChannelAISelfJustage_Str(int nTarget, int nSubTarget, const char*) {
  return withExecutors([&](IfSelfTestAI& e) { return e.performSelfJustageAI(nTarget, nSubTarget); });
}
int GetChannelAISelfJustage_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                std::string& sval) {
  korva_trace::AiCheckGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelAISelfJustage_Str",
                                        Target.nNo, SubTarget.nNo, pcItem, sval);
  return korva_seams::GetSelfJustageResult(Target.nNo, SubTarget.nNo, SubTarget.text, sval);
}
int SetChannelAIThreeWireInternalLineResistance_Str(int nTarget, int nSubTarget, const char*) {
  return withExecutors([&](IfSelfTestAI& e) { return e.performThreeWireOffsetMeasurement(nTarget, nSubTarget); });
}
int GetChannelAIThreeWireInternalLineResistance_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char*,
                                                    std::string& sval) {
  return withExecutors([&](IfSelfTestAI& e) {
    return e.getThreeWireOffsetMeasurementResult(Target.nNo, SubTarget.nNo, SubTarget.text, sval);
  });
}
int SetChannelAIOffsetCompensationMeasurement_Str(int nTarget, int nSubTarget, const char*) {
  return withExecutors([&](IfSelfTestAI& e) { return e.performOffsetCompensationMeasurement(nTarget, nSubTarget); });
}
int GetChannelAIOffsetCompensationMeasurement_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char*,
                                                  std::string& sval) {
  return withExecutors([&](IfSelfTestAI& e) {
    return e.getOffsetCompensationMeasurementResult(Target.nNo, SubTarget.nNo, SubTarget.text, sval);
  });
}

int SetChannelAIOffsetCompensation_Str(int nBoardNo, int nChannelNo, const char* value) {
  korva_trace::OffsetCompensationSetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                                   "SetChannelAIOffsetCompensation_Str", nBoardNo, nChannelNo, value);
  int result = ERR_NONE;
  if (!selfTestExecutors(result)) return result;
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (nChannelNo < 0 || nChannelNo >= kAiChannelRecordCount) return ERR_AI_CHANNEL_NOT_VALID;
  const VALUEUNIT request = parseValueUnit(value ? value : "");
  if (!isValidValueUnit(request)) return ERROR_AI_UNIT_NOT_VALID;
  const int stored = setChannelPropGeneric(nBoardNo, nChannelNo, "OffsetCompensation", &request,
                                           &aiChannelRecord(nBoardNo, nChannelNo).OffsetCompensation,
                                           ERROR_AI_OFFSET_COMPENSATION_NOT_USED);
  // The item's codes end at 126501: a unit of the wrong kind is a unit the
  // item does not take.
  return korva_trace::logResult(trace,
                                stored == ERROR_AI_OFFSET_COMPENSATION_NOT_USED + 1 ? ERROR_AI_UNIT_NOT_VALID : stored);
}

int GetChannelAIOffsetCompensation_Str(const TargetInfo& Target, const TargetInfo& SubTarget, const char* pcItem,
                                       std::string& sval) {
  korva_trace::AiCheckGetterTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "GetChannelAIOffsetCompensation_Str",
                                        Target.nNo, SubTarget.nNo, pcItem, sval);
  if (Target.nNo < 0 || Target.nNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  if (SubTarget.nNo < 0 || SubTarget.nNo >= kAiChannelRecordCount) return ERR_AI_CHANNEL_NOT_VALID;
  const VALUEUNIT& stored = aiChannelRecord(Target.nNo, SubTarget.nNo).OffsetCompensation;
  sval = isValidValueUnit(stored) ? formatValueUnit(stored) : formatAiFloat(stored.Val, kAiAnyKind);
  return ERR_NONE;
}
