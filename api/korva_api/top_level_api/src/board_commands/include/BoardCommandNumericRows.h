// The rows of the numeric command table that the board commands serve: the
// acquisition start, stop and state and the update-parameter commands.
#pragma once

namespace korva_dispatch {
class NumericTableBuilder;
}

void registerBoardCommandNumericRows(korva_dispatch::NumericTableBuilder& builder);
