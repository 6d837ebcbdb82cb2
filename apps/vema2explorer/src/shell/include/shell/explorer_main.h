// The explorer program from its start to its end: the steps between the
// process's start and the main window, and the teardown after it.
#pragma once

namespace vema2explorer {

// Exit codes: 0 after help, after the elevated copy's firewall step and
// after the event loop; 1 when the start failed (no display to show the
// window on, or an error the log and standard error name) or the main window's start behind its splash
// screen is not there yet.
int explorerMain(int argc, char** argv);

}  // namespace vema2explorer
