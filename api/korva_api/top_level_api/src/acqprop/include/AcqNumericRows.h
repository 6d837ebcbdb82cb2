// The row of the numeric command table that the acquisition items serve:
// the ADC delay (0x0302).
#pragma once

namespace korva_dispatch {
class NumericTableBuilder;
}

void registerAcqNumericRows(korva_dispatch::NumericTableBuilder& builder);
