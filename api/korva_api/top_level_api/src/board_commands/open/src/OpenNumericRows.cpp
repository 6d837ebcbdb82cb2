// The open commands' rows of the numeric command table.
#include "OpenNumericRows.h"

#include "NumericTableBuilder.h"
#include "OpenCommands.h"

void registerOpenNumericRows(korva_dispatch::NumericTableBuilder& b) {
  namespace kd = korva_dispatch;
  // The switch lets the open through on a closed board.
  b.set(0x0001, &kd::codeValue<&CmdOpenBoard>);
  b.get(0x0001, &kd::getCode<&CmdGetOpenBoardState>);
}
