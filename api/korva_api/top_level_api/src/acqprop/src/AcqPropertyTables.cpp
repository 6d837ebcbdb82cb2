// The item tables of the acquisition target kinds: "AcqProp" and the
// signal keywords (one table), "AcqProp/Timing", ".../SystemTime" and
// ".../AcqStartTime". Every row selects boards through expandBoardList and
// refuses a keyword index that means all or a group. The routing getters
// and the timing getters are not part of the library yet: their rows
// answer 100011.
#include <string>

#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "PropertyTable.h"
#include "TargetInfo.h"

namespace {

int routingGetterPending(const TargetInfo&, const TargetInfo&, const char*, std::string&) {
  return ERR_FUNCTION_NOT_IMPLEMENTED;
}
int boardGetterPending(int, int, std::string&) { return ERR_FUNCTION_NOT_IMPLEMENTED; }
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
  const GetterForm4 routeGet = &routingGetterPending;
  const GetterForm1 timingGet = &boardGetterPending;

  static const PropertyTableEntry kAcqRows[] = {
      {set(&SetAcqSigRouteSource_Str), get(routeGet), "Source"},
      {set(&SetAcqSigRouteTrigSource_Str), get(routeGet), "TrigSource"},
      {set(&SetAcqSigRouteInverted_Str), get(routeGet), "Inverted"},
      {set(&SetAcqSigRouteGlitchFilt_Str), get(routeGet), "GlitchFilt"},
      {set(&SetAcqSigRouteDivider_Str), get(routeGet), "Divider"},
      {set(&SetAcqSigRouteDivHigh_Str), get(routeGet), "DivHigh"},
      {set(&SetAcqSigRouteClkInterval_Str), get(routeGet), "ClkInterval"},
      {set(&SetAcqSigRouteClkDenom_Str), get(routeGet), "ClkDenom"},
      {set(&SetAcqSigRouteClkNum_Str), get(routeGet), "ClkNum"},
      {set(&SetAcqSigRouteContOut_Str), get(routeGet), "ContinuousOutput"},
      {set(&SetAcqSigRouteInvertedInput_Str), get(routeGet), "Inverted_Input"},
      {set(&SetAcqSigRouteStartSync_Str), get(routeGet), "StartSync"},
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
      {set(&SetTimingTimeSource_Str), get(timingGet), "TimeSource"},
      {set(&SetTimingOptionIrig_Str), get(timingGet), "OptionIrig"},
      {set(&SetTimingOptionGPS_Str), get(timingGet), "OptionGPS"},
      {set(&SetTimingOptionGPSUart_Str), get(timingGet), "OptionGPSUart"},
      {set(&SetTimingExtClkDiv_Str), get(timingGet), "OptionExtClkDiv"},
      {set(&SetTimingExtClkSrc_Str), get(timingGet), "OptionExtClkSrc"},
      {set(&SetTimingIrigOut_Str), get(timingGet), "IrigOut"},
      {set(&SetTimingEnable_Str), get(timingGet), "Enable"},
      {set(&SetTimingPropCoef_Str), get(timingGet), "PropCoeff"},
      {set(&SetTimingIntCoef_Str), get(timingGet), "IntCoeff"},
      {set(&SetTimingControlValue_Str), get(timingGet), "ControlValue"},
      {set(&SetTimingCorrLimitValue_Str), get(timingGet), "CorrLimit"},
      {set(&SetTimingDelayCompValue_Str), get(timingGet), "DelayComp"},
  };
  static const PropertyTableEntry kSystemTimeRows[] = {
      {set(&SetTimingSysTimeYear), get(timingGet), "Year"},       {set(&SetTimingSysTimeDay), get(timingGet), "Day"},
      {set(&SetTimingSysTimeSecond), get(timingGet), "Sec"},      {set(&rejectAcqItemSet), get(timingGet), "SubSec"},
      {kNoCall, callSpec(timingGet, kOneBoard), "UnixTimestamp"},
  };
  static const PropertyTableEntry kStartTimeRows[] = {
      {kNoCall, callSpec(timingGet, kOneBoard), "UnixTimestamp"},
  };

  tables.add(TargetKind::AcqProp, kAcqRows);
  for (int32_t kind = TargetKind::TrigLine; kind <= TargetKind::Clk1Out; ++kind) tables.add(kind, kAcqRows);
  tables.add(TargetKind::AcqTiming, kTimingRows);
  tables.add(TargetKind::AcqSystemTime, kSystemTimeRows);
  tables.add(TargetKind::AcqStartTime, kStartTimeRows);
}
