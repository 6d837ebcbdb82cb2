// The trim commands' rows of the numeric command table; a failed trim is
// logged with its text.
#include "TrimNumericRows.h"

#include "NumericTableBuilder.h"
#include "TrimCommands.h"

void registerTrimNumericRows(korva_dispatch::NumericTableBuilder& b) {
  namespace kd = korva_dispatch;
  b.set(0x0430, &kd::codeValue<&CmdUpdateResCMR>, kd::kLogsText);
  b.set(0x0431, &kd::codeValue<&CmdUpdateCTRIMM>, kd::kLogsText);
}
