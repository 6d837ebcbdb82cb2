// The item tables of the acquisition target kinds: "AcqProp" and the
// signal keywords (one table), "AcqProp/Timing", ".../SystemTime" and
// ".../AcqStartTime". Every row selects boards through expandBoardList and
// refuses a keyword index that means all or a group.
#include <string>

#include "AcqProperties.h"
#include "ApiErrorCodes.h"
#include "BoardDocuments.h"
#include "KorvaBoardMgr.h"
#include "PropertyTable.h"
#include "TargetInfo.h"

namespace {

int getterNotImplemented(int, int, std::string&) { return ERR_FUNCTION_NOT_IMPLEMENTED; }
int rejectCheckItemSet(int, int, const char*) { return ERR_COMMAND_INVALID; }

// A board whose description could not be built (no property model) offers
// no acquisition items: each answers what its open answers, as its channel
// items answer theirs, instead of printing the record's not-used markers as
// values.
int undescribedBoard(int board) {
  KorvaBoardMgr& manager = getBoardMgr();
  if (!manager.isValidBoard(board)) return ERR_NONE;
  return manager.part<BoardDocuments>(board)->getPropBoard() ? ERR_NONE : ERR_INTERNAL_ERROR;
}

int boardOf(int board) { return board; }
int boardOf(const TargetInfo& board) { return board.nNo; }

template <class Handler>
struct DescribedOnly;
template <class Board, class... Rest>
struct DescribedOnly<int (*)(Board, Rest...)> {
  template <int (*Handler)(Board, Rest...)>
  static int call(Board board, Rest... rest) {
    if (const int rc = undescribedBoard(boardOf(board))) return rc;
    return Handler(board, rest...);
  }
};

// The handler, answering for a board without description first.
template <auto Handler>
constexpr auto describedOnly = &DescribedOnly<decltype(Handler)>::template call<Handler>;

}  // namespace

// The set handler of "acqclkchaininfo" and "SubSec".
int rejectAcqItemSet(int, int, const char*) { return ERR_COMMAND_NOT_ALLOWED; }

void registerAcqProperties(PropertyTableBuilder& tables) {
  static constexpr Fanout kBoards{kSelectorExpanded, expandBoardList, kSelectorRefused, nullptr};
  static constexpr Fanout kOneBoard{};
  const auto set = [](auto handler) { return callSpec(handler, kBoards); };
  const auto get = [](auto handler) { return callSpec(handler, kBoards); };

  static const PropertyTableEntry kAcqRows[] = {
      {set(describedOnly<&SetAcqSigRouteSource_Str>), get(describedOnly<&GetAcqSigRouteSource_Str>), "Source"},
      {set(describedOnly<&SetAcqSigRouteTrigSource_Str>), get(describedOnly<&GetAcqSigRouteTrigSource_Str>),
       "TrigSource"},
      {set(describedOnly<&SetAcqSigRouteInverted_Str>), get(describedOnly<&GetAcqSigRouteInverted_Str>), "Inverted"},
      {set(describedOnly<&SetAcqSigRouteGlitchFilt_Str>), get(describedOnly<&GetAcqSigRouteGlitchFilt_Str>),
       "GlitchFilt"},
      {set(describedOnly<&SetAcqSigRouteDivider_Str>), get(describedOnly<&GetAcqSigRouteDivider_Str>), "Divider"},
      {set(describedOnly<&SetAcqSigRouteDivHigh_Str>), get(describedOnly<&GetAcqSigRouteDivHigh_Str>), "DivHigh"},
      {set(describedOnly<&SetAcqSigRouteClkInterval_Str>), get(describedOnly<&GetAcqSigRouteClkInterval_Str>),
       "ClkInterval"},
      {set(describedOnly<&SetAcqSigRouteClkDenom_Str>), get(describedOnly<&GetAcqSigRouteClkDenom_Str>), "ClkDenom"},
      {set(describedOnly<&SetAcqSigRouteClkNum_Str>), get(describedOnly<&GetAcqSigRouteClkNum_Str>), "ClkNum"},
      {set(describedOnly<&SetAcqSigRouteContOut_Str>), get(describedOnly<&GetAcqSigRouteContOut_Str>),
       "ContinuousOutput"},
      {set(describedOnly<&SetAcqSigRouteInvertedInput_Str>), get(describedOnly<&GetAcqSigRouteInvertedInput_Str>),
       "Inverted_Input"},
      {set(describedOnly<&SetAcqSigRouteStartSync_Str>), get(describedOnly<&GetAcqSigRouteStartSync_Str>), "StartSync"},
      {set(describedOnly<&SetOversampling_Str>), get(describedOnly<&GetOversampling_Str>), "OverSampling"},
      {set(describedOnly<&rejectCheckItemSet>), get(describedOnly<&GetSampleRateCheck_Str>), "sampleratecheck"},
      {set(describedOnly<&rejectCheckItemSet>), get(describedOnly<&GetAFSpanCheck_Str>), "afspancheck"},
      {set(describedOnly<&rejectCheckItemSet>), get(describedOnly<&getterNotImplemented>), "adcmode"},
      {set(describedOnly<&rejectCheckItemSet>), get(describedOnly<&getterNotImplemented>), "acqoverclock"},
      {set(describedOnly<&SetSampleRate_Str>), get(describedOnly<&GetSampleRate_Str>), "SampleRate"},
      {set(describedOnly<&SetOutputSampleRate_Str>), get(describedOnly<&GetOutputSampleRate_Str>), "OutputSampleRate"},
      {set(describedOnly<&SetAcqSampleRateDivider_Str>), get(describedOnly<&GetAcqSampleRateDivider_Str>),
       "SampleRateDivider"},
      {set(describedOnly<&SetAcqStartCounter_Str>), get(describedOnly<&GetAcqStartCounter_Str>), "StartCounter"},
      {set(describedOnly<&SetAcqStartDelay_Str>), get(describedOnly<&GetAcqStartDelay_Str>), "StartDelay"},
      {set(describedOnly<&SetBoardResolutionAI_Str>), get(describedOnly<&GetBoardResolutionAI_Str>), "ResolutionAI"},
      {set(describedOnly<&SetBoardResolutionAO_Str>), get(describedOnly<&GetBoardResolutionAO_Str>), "ResolutionAO"},
      {set(describedOnly<&SetBoardOperationMode_Str>), get(describedOnly<&GetBoardOperationMode_Str>), "OperationMode"},
      {set(describedOnly<&SetBoardExtTrig_Str>), get(describedOnly<&GetBoardExtTrig_Str>), "ExtTrigger"},
      {set(describedOnly<&SetBoardExtClk_Str>), get(describedOnly<&GetBoardExtClk_Str>), "ExtClk"},
      {set(describedOnly<&SetBoardStartCond_Str>), get(describedOnly<&GetBoardStartCond_Str>), "StartCondition"},
      {set(describedOnly<&SetBoardEnableSyncDma_Str>), get(describedOnly<&GetBoardEnableSyncDma_Str>),
       "DMABuffer0Enabled"},
      {set(describedOnly<&SetBoardClockSelect_Str>), get(describedOnly<&GetBoardClockSelect_Str>), "ClockSelect"},
      {set(describedOnly<&SetFilterExtClk_Str>), get(describedOnly<&GetFilterExtClk_Str>), "FilterExtClk"},
      {set(describedOnly<&SetFilterExtTrg_Str>), get(describedOnly<&GetFilterExtTrg_Str>), "FilterExtTrg"},
      {set(describedOnly<&rejectAcqItemSet>), get(describedOnly<&GetACQCLKChainInfo_Str>), "acqclkchaininfo"},
  };
  static const PropertyTableEntry kTimingRows[] = {
      {set(describedOnly<&SetTimingTimeSource_Str>), get(describedOnly<&GetTimingTimeSource_Str>), "TimeSource"},
      {set(describedOnly<&SetTimingOptionIrig_Str>), get(describedOnly<&GetTimingOptionIrig_Str>), "OptionIrig"},
      {set(describedOnly<&SetTimingOptionGPS_Str>), get(describedOnly<&GetTimingOptionGPS_Str>), "OptionGPS"},
      {set(describedOnly<&SetTimingOptionGPSUart_Str>), get(describedOnly<&GetTimingOptionGPSUart_Str>),
       "OptionGPSUart"},
      {set(describedOnly<&SetTimingExtClkDiv_Str>), get(describedOnly<&GetTimingExtClkDiv_Str>), "OptionExtClkDiv"},
      {set(describedOnly<&SetTimingExtClkSrc_Str>), get(describedOnly<&GetTimingExtClkSrc_Str>), "OptionExtClkSrc"},
      {set(describedOnly<&SetTimingIrigOut_Str>), get(describedOnly<&GetTimingIrigOut_Str>), "IrigOut"},
      {set(describedOnly<&SetTimingEnable_Str>), get(describedOnly<&GetTimingEnable_Str>), "Enable"},
      {set(describedOnly<&SetTimingPropCoef_Str>), get(describedOnly<&GetTimingPropCoef_Str>), "PropCoeff"},
      {set(describedOnly<&SetTimingIntCoef_Str>), get(describedOnly<&GetTimingIntCoef_Str>), "IntCoeff"},
      {set(describedOnly<&SetTimingControlValue_Str>), get(describedOnly<&GetTimingControlValue_Str>), "ControlValue"},
      {set(describedOnly<&SetTimingCorrLimitValue_Str>), get(describedOnly<&GetTimingCorrLimitValue_Str>), "CorrLimit"},
      {set(describedOnly<&SetTimingDelayCompValue_Str>), get(describedOnly<&GetTimingDelayCompValue_Str>), "DelayComp"},
  };
  static const PropertyTableEntry kSystemTimeRows[] = {
      {set(describedOnly<&SetTimingSysTimeYear>), get(describedOnly<&GetTimingSysTimeYear_Str>), "Year"},
      {set(describedOnly<&SetTimingSysTimeDay>), get(describedOnly<&GetTimingSysTimeDay_Str>), "Day"},
      {set(describedOnly<&SetTimingSysTimeSecond>), get(describedOnly<&GetTimingSysTimeSecond_Str>), "Sec"},
      {set(describedOnly<&rejectAcqItemSet>), get(describedOnly<&GetTimingSysTimeSubSec_Str>), "SubSec"},
      {kNoCall, callSpec(describedOnly<&GetTimingSysTimeTime_UnixTimestamp_Str>, kOneBoard), "UnixTimestamp"},
  };
  static const PropertyTableEntry kStartTimeRows[] = {
      {kNoCall, callSpec(describedOnly<&GetTimingAcqStartTime_UnixTimestamp_Str>, kOneBoard), "UnixTimestamp"},
  };

  tables.add(TargetKind::AcqProp, kAcqRows);
  for (int32_t kind = TargetKind::TrigLine; kind <= TargetKind::Clk1Out; ++kind) tables.add(kind, kAcqRows);
  tables.add(TargetKind::AcqTiming, kTimingRows);
  tables.add(TargetKind::AcqSystemTime, kSystemTimeRows);
  tables.add(TargetKind::AcqStartTime, kStartTimeRows);
}
