// The traced argument lists of the counter threshold calibration.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

using CntThresholdCalTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">,
                                                TraceFloat<"float Threshold">, TraceFloat<"float ReTrigger">,
                                                TraceIntPtr<"int* DACThreshold">, TraceIntPtr<"int* DACReTrigger">>;
// Two floats come first, then two int locations, each pair with the threshold before the retrigger
// value. Within a pair the types are equal, so a swap would compile.
inline constexpr TraceSite kCntThresholdCalSites[] = {{"KorvaCNT_SetThresholdRetrigger", 4}};

using DaccThresholdCalTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceFloat<"float Range">,
                       TraceFloat<"float Threshold_volt">, TraceFloat<"float ReTrigger_volt">,
                       TraceIntPtr<"int* DACThreshold">, TraceIntPtr<"int* DACReTrigger">>;
// `Range` sits between the channel and the threshold, making seven items against six above; the
// three floats must keep this order.
inline constexpr TraceSite kDaccThresholdCalSites[] = {{"KorvadACC_SetThresholdRetrigger", 4}};

}  // namespace korva_trace
