// The rows of the numeric command table that the ring commands serve:
// geometry, positions, scans waiting, free and commit, free room, board
// memory, the sample count, the current values and the new-sample callback.
#pragma once

namespace korva_dispatch {
class NumericTableBuilder;
}

void registerRingNumericRows(korva_dispatch::NumericTableBuilder& builder);
