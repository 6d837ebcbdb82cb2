// The rows of the numeric command table that the close and reset commands
// serve: the close and reset of one board and the GNSS receiver's reset.
// Close-all and reset-all run on the driver's worker pool, so the
// library's wiring registers their rows.
#pragma once

namespace korva_dispatch {
class NumericTableBuilder;
}

void registerResetNumericRows(korva_dispatch::NumericTableBuilder& builder);
