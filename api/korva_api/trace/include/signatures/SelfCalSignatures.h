// Traced argument lists of the self-calibration data, the internal
// calibration source and the ADC reset sequences. The board-number-only
// sites use BoardNoTrace and BoardnoTrace (SharedSignatures.h,
// UpdaterSignatures.h).
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"
#include "signatures/SharedSignatures.h"

namespace korva_trace {

// The hardware range that holds a requested range.
using HwRangeOfValueTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">,
                                               TraceFloat<"float fHWRange">, TraceHandle<"_sValNode* pValNode">>;
inline constexpr TraceSite kHwRangeOfValueSites[] = {
    {"getHWRangeNode", 4},
};

// A channel's self-calibration values at a range, read or stored.
using SelfCalDataTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">,
                                            TraceFloat<"float fRange">, TraceFloatPtr<"float* pfGain">,
                                            TraceFloatPtr<"float* pfOffset">, TraceFloatPtr<"float* pfOffsetAC">>;
inline constexpr TraceSite kSelfCalDataSites[] = {
    {"GetSelfCalData", 4},
    {"SetSelfCalData", 4},
};

using SelfCalAdminTrace = FunctionTraceScope<TraceDec<"int nBoardNo">, TraceString<"std::string sBaseTemp">,
                                             TraceString<"std::string sConTemp">, TraceString<"std::string sDate">,
                                             TraceString<"std::string sTime">>;
inline constexpr TraceSite kSelfCalAdminSites[] = {
    {"SetSelfCalAdminData", 4},
};

using HighpassBoundsTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nChannelNo">, TraceFloatPtr<"float* pfHPF_Val_min">,
                       TraceFloatPtr<"float* pfHPF_Val_max">>;
inline constexpr TraceSite kHighpassBoundsSites[] = {
    {"GetHighestLowestHPF_Val", 4},
};

}  // namespace korva_trace
