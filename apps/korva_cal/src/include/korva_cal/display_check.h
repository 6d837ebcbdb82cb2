// Which window system the server's start needs, asked before the
// application object is made: Qt aborts a process whose platform it cannot
// load or whose X display it cannot connect, the server ends with one line
// and exit code 1 instead.
#pragma once
#include <string>

namespace qt_start {
class PlatformCheck;
}

namespace korva_cal {

// True when the command line asks for command-line mode ("-c" alone or
// among other switches, "--command_line" or a prefix of it, in any case).
bool asksCommandLineMode(int argc, char** argv);

// In command-line mode the window is never shown: the server takes Qt's
// off-screen platform whatever the display variables name (none on a
// machine reached over ssh or in a service, one that is gone), unless the
// command line names a platform itself.
void chooseCommandLinePlatform(int argc, char** argv);

// chooseCommandLinePlatform, then empty when Qt can start the platform it
// will take (an X display that answers stays connected in `check` until
// Qt holds its own); otherwise the one line the start ends with.
std::string startTrouble(int argc, char** argv, qt_start::PlatformCheck& check);

}  // namespace korva_cal
