// The board life cycle's row of the numeric command table.
#include "LifecycleNumericRows.h"

#include "BoardLifecycle.h"
#include "NumericTableBuilder.h"

void registerLifecycleNumericRows(korva_dispatch::NumericTableBuilder& b) {
  b.set(0x0420, &korva_dispatch::codeValue<&CmdReinitBoard>);
}
