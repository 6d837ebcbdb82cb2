// Which window system the server's start needs, asked before the
// application object is made: Qt's X platform aborts a process it cannot
// connect, the server ends with one line and exit code 1 instead.
#pragma once
#include <string>

namespace korva_cal {

// True when the command line asks for command-line mode ("-c" alone or
// among other switches, "--command_line" or a prefix of it, in any case).
bool asksCommandLineMode(int argc, char** argv);

// Empty when the start needs no X display (command-line mode, a platform
// other than X chosen by "-platform" or QT_QPA_PLATFORM) or the display
// answers; otherwise one line that says why there is none and names it.
std::string missingDisplay(int argc, char** argv);

}  // namespace korva_cal
