// Traced argument lists of the board objects (`KorvaBoard`): the board's
// own index, read from the object when the scope opens.
#pragma once
#include "FunctionTraceScope.h"
#include "TraceSite.h"

namespace korva_trace {

// int m_board_id (level 3): the board's start-up steps.
using BoardObjectIdTrace = FunctionTraceScope<TraceDec<"int m_board_id">>;
inline constexpr TraceSite kBoardObjectIdSites[] = {
    {"KorvaBoard::runInitSequence", 3},
    {"KorvaBoard::processXMLProperties", 3},
};

}  // namespace korva_trace
