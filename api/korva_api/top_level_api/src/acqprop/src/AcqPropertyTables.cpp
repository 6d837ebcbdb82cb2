// The item tables of the acquisition target kinds: "AcqProp" and the
// signal keywords (one table), "AcqProp/Timing", ".../SystemTime" and
// ".../AcqStartTime". Every row selects boards through expandBoardList and
// refuses a keyword index that means all or a group.
#include <string>

#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "PropertyTable.h"
#include "TargetInfo.h"

namespace {

int getterNotImplemented(int, int, std::string&) { return ERR_FUNCTION_NOT_IMPLEMENTED; }
int rejectCheckItemSet(int, int, const char*) { return ERR_COMMAND_INVALID; }

}  // namespace

// The set handler of "acqclkchaininfo" and "SubSec".
int rejectAcqItemSet(int, int, const char*) { return ERR_COMMAND_NOT_ALLOWED; }

void registerAcqProperties(PropertyTableBuilder& tables) {
  static constexpr Fanout kBoards{kSelectorExpanded, expandBoardList, kSelectorRefused, nullptr};
  static constexpr Fanout kOneBoard{};
  const auto set = [](auto handler) { return callSpec(handler, kBoards); };
  const auto get = [](auto handler) { return callSpec(handler, kBoards); };

  static const PropertyTableEntry kAcqRows[] = {
      {set(&SetAcqSigRouteSource_Str), get(&GetAcqSigRouteSource_Str), "Source"},
      {set(&SetAcqSigRouteTrigSource_Str), get(&GetAcqSigRouteTrigSource_Str), "TrigSource"},
      {set(&SetAcqSigRouteInverted_Str), get(&GetAcqSigRouteInverted_Str), "Inverted"},
      {set(&SetAcqSigRouteGlitchFilt_Str), get(&GetAcqSigRouteGlitchFilt_Str), "GlitchFilt"},
      {set(&SetAcqSigRouteDivider_Str), get(&GetAcqSigRouteDivider_Str), "Divider"},
      {set(&SetAcqSigRouteDivHigh_Str), get(&GetAcqSigRouteDivHigh_Str), "DivHigh"},
      {set(&SetAcqSigRouteClkInterval_Str), get(&GetAcqSigRouteClkInterval_Str), "ClkInterval"},
      {set(&SetAcqSigRouteClkDenom_Str), get(&GetAcqSigRouteClkDenom_Str), "ClkDenom"},
      {set(&SetAcqSigRouteClkNum_Str), get(&GetAcqSigRouteClkNum_Str), "ClkNum"},
      {set(&SetAcqSigRouteContOut_Str), get(&GetAcqSigRouteContOut_Str), "ContinuousOutput"},
      {set(&SetAcqSigRouteInvertedInput_Str), get(&GetAcqSigRouteInvertedInput_Str), "Inverted_Input"},
      {set(&SetAcqSigRouteStartSync_Str), get(&GetAcqSigRouteStartSync_Str), "StartSync"},
      {set(&SetOversampling_Str), get(&GetOversampling_Str), "OverSampling"},
      {set(&rejectCheckItemSet), get(&GetSampleRateCheck_Str), "sampleratecheck"},
      {set(&rejectCheckItemSet), get(&GetAFSpanCheck_Str), "afspancheck"},
      {set(&rejectCheckItemSet), get(&getterNotImplemented), "adcmode"},
      {set(&rejectCheckItemSet), get(&getterNotImplemented), "acqoverclock"},
      {set(&SetSampleRate_Str), get(&GetSampleRate_Str), "SampleRate"},
      {set(&SetOutputSampleRate_Str), get(&GetOutputSampleRate_Str), "OutputSampleRate"},
      {set(&SetAcqSampleRateDivider_Str), get(&GetAcqSampleRateDivider_Str), "SampleRateDivider"},
      {set(&SetAcqStartCounter_Str), get(&GetAcqStartCounter_Str), "StartCounter"},
      {set(&SetAcqStartDelay_Str), get(&GetAcqStartDelay_Str), "StartDelay"},
      {set(&SetBoardResolutionAI_Str), get(&GetBoardResolutionAI_Str), "ResolutionAI"},
      {set(&SetBoardResolutionAO_Str), get(&GetBoardResolutionAO_Str), "ResolutionAO"},
      {set(&SetBoardOperationMode_Str), get(&GetBoardOperationMode_Str), "OperationMode"},
      {set(&SetBoardExtTrig_Str), get(&GetBoardExtTrig_Str), "ExtTrigger"},
      {set(&SetBoardExtClk_Str), get(&GetBoardExtClk_Str), "ExtClk"},
      {set(&SetBoardStartCond_Str), get(&GetBoardStartCond_Str), "StartCondition"},
      {set(&SetBoardEnableSyncDma_Str), get(&GetBoardEnableSyncDma_Str), "DMABuffer0Enabled"},
      {set(&SetBoardClockSelect_Str), get(&GetBoardClockSelect_Str), "ClockSelect"},
      {set(&SetFilterExtClk_Str), get(&GetFilterExtClk_Str), "FilterExtClk"},
      {set(&SetFilterExtTrg_Str), get(&GetFilterExtTrg_Str), "FilterExtTrg"},
      {set(&rejectAcqItemSet), get(&GetACQCLKChainInfo_Str), "acqclkchaininfo"},
  };
  static const PropertyTableEntry kTimingRows[] = {
      {set(&SetTimingTimeSource_Str), get(&GetTimingTimeSource_Str), "TimeSource"},
      {set(&SetTimingOptionIrig_Str), get(&GetTimingOptionIrig_Str), "OptionIrig"},
      {set(&SetTimingOptionGPS_Str), get(&GetTimingOptionGPS_Str), "OptionGPS"},
      {set(&SetTimingOptionGPSUart_Str), get(&GetTimingOptionGPSUart_Str), "OptionGPSUart"},
      {set(&SetTimingExtClkDiv_Str), get(&GetTimingExtClkDiv_Str), "OptionExtClkDiv"},
      {set(&SetTimingExtClkSrc_Str), get(&GetTimingExtClkSrc_Str), "OptionExtClkSrc"},
      {set(&SetTimingIrigOut_Str), get(&GetTimingIrigOut_Str), "IrigOut"},
      {set(&SetTimingEnable_Str), get(&GetTimingEnable_Str), "Enable"},
      {set(&SetTimingPropCoef_Str), get(&GetTimingPropCoef_Str), "PropCoeff"},
      {set(&SetTimingIntCoef_Str), get(&GetTimingIntCoef_Str), "IntCoeff"},
      {set(&SetTimingControlValue_Str), get(&GetTimingControlValue_Str), "ControlValue"},
      {set(&SetTimingCorrLimitValue_Str), get(&GetTimingCorrLimitValue_Str), "CorrLimit"},
      {set(&SetTimingDelayCompValue_Str), get(&GetTimingDelayCompValue_Str), "DelayComp"},
  };
  static const PropertyTableEntry kSystemTimeRows[] = {
      {set(&SetTimingSysTimeYear), get(&GetTimingSysTimeYear_Str), "Year"},
      {set(&SetTimingSysTimeDay), get(&GetTimingSysTimeDay_Str), "Day"},
      {set(&SetTimingSysTimeSecond), get(&GetTimingSysTimeSecond_Str), "Sec"},
      {set(&rejectAcqItemSet), get(&GetTimingSysTimeSubSec_Str), "SubSec"},
      {kNoCall, callSpec(&GetTimingSysTimeTime_UnixTimestamp_Str, kOneBoard), "UnixTimestamp"},
  };
  static const PropertyTableEntry kStartTimeRows[] = {
      {kNoCall, callSpec(&GetTimingAcqStartTime_UnixTimestamp_Str, kOneBoard), "UnixTimestamp"},
  };

  tables.add(TargetKind::AcqProp, kAcqRows);
  for (int32_t kind = TargetKind::TrigLine; kind <= TargetKind::Clk1Out; ++kind) tables.add(kind, kAcqRows);
  tables.add(TargetKind::AcqTiming, kTimingRows);
  tables.add(TargetKind::AcqSystemTime, kSystemTimeRows);
  tables.add(TargetKind::AcqStartTime, kStartTimeRows);
}
