// The numeric switch's way to the board commands under test: their rows
// installed as the library installs them, so that the tests link the
// modules they show rather than the whole library. Each fixture installs
// what its commands reach and stands doubles in for what it watches.
#pragma once

#include "NumericTableBuilder.h"

namespace board_commands_test {

// The switch's board checks over the board records.
void wireBoardAccess();
// The rows of the acquisition start, stop and state and the
// update-parameter family, in place of the rows installed before.
void wireAcquisitionCommands();
// The rows `registrar` registers for the codes `builder` holds no row of
// yet: the library's rows beside a fixture's stand-ins.
void addMissingRows(korva_dispatch::NumericTableBuilder& builder, korva_dispatch::NumericRowsRegistrar registrar);

}  // namespace board_commands_test
