// The row of the numeric command table that the board life cycle serves:
// the reinit of one board.
#pragma once

namespace korva_dispatch {
class NumericTableBuilder;
}

void registerLifecycleNumericRows(korva_dispatch::NumericTableBuilder& builder);
