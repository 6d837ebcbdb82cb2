// The close and reset commands' rows of the numeric command table.
#include "ResetNumericRows.h"

#include "CloseCommands.h"
#include "NumericTableBuilder.h"

namespace {

// The host's close runs the board reset; the switch lets it through on a
// closed board.
int closeBoard(const korva_dispatch::SetCall& a) {
  return CmdCloseBoard(a.board, static_cast<int>(a.code), a.value, false);
}

}  // namespace

void registerResetNumericRows(korva_dispatch::NumericTableBuilder& b) {
  namespace kd = korva_dispatch;
  b.set(0x0002, &closeBoard);
  b.set(0x0003, &kd::codeValue<&CmdResetBoard>);
  b.set(0x0035, &kd::codeValue<&CmdSetResetGPS>);
}
