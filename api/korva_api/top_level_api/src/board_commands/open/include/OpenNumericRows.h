// The rows of the numeric command table that the board open commands
// serve: the open of one board and its open state. Open-all runs on the
// driver's worker pool, so the library's wiring registers its row.
#pragma once

namespace korva_dispatch {
class NumericTableBuilder;
}

void registerOpenNumericRows(korva_dispatch::NumericTableBuilder& builder);
