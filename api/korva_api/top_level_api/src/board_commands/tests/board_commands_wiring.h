// The seams through which the numeric switch reaches the board commands
// under test, filled with the commands themselves as the library fills
// them, so that the tests link the modules they show rather than the whole
// library. Each fixture fills what its commands reach and replaces with
// doubles what it watches.
#pragma once

namespace board_commands_test {

// The switch's board checks over the board records.
void wireBoardAccess();
// The acquisition start, stop and state and the update-parameter family.
void wireAcquisitionCommands();

}  // namespace board_commands_test
