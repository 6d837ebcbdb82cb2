// Traced argument lists of the linearization tables: the table read of a
// board and the write-out of a channel's interpolation points. Both trace
// at 4.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

using LinTableBoardTrace = FunctionTraceScope<TraceDec<"int nBoardNo">>;
inline constexpr TraceSite kLinTableBoardSites[] = {
    {"KorvaLinearization::TableBaseLinearization::FillLinTableFromXML", 4}};

using InterpolPointsTrace =
    FunctionTraceScope<TraceDec<"int nBoardNo">, TraceDec<"int nHWChannel">, TraceAddress<"int* pPoints">>;
inline constexpr TraceSite kInterpolPointsSites[] = {{"KorvaLinearization::WriteInterpolPointsToHW", 4}};

}  // namespace korva_trace
