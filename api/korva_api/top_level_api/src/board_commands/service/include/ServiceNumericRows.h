// The rows of the numeric command table that the board service commands
// serve: timing state and time, polling, bus faults, discrete outputs, the
// identification LED, the peripheral EEPROM and the write protection.
#pragma once

namespace korva_dispatch {
class NumericTableBuilder;
}

void registerServiceNumericRows(korva_dispatch::NumericTableBuilder& builder);
