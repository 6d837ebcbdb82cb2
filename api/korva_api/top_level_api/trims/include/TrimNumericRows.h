// The rows of the numeric command table that the channel trim updates
// serve: the CMR resistors and the C-trim.
#pragma once

namespace korva_dispatch {
class NumericTableBuilder;
}

void registerTrimNumericRows(korva_dispatch::NumericTableBuilder& builder);
