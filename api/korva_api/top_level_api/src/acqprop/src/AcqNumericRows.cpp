// The acquisition items' row of the numeric command table.
#include "AcqNumericRows.h"

#include "AcqProperties.h"
#include "NumericTableBuilder.h"

void registerAcqNumericRows(korva_dispatch::NumericTableBuilder& b) {
  b.get(0x0302, &korva_dispatch::getBoard<&GetADCDelay>);
}
