// Whether the window system Qt is about to use can be reached, asked before
// the application object is made: Qt's X platform ends a process it cannot
// connect with an abort, the explorer's start with its exit code 1.
#pragma once
#include <string>

namespace vema2explorer {

// The platform plugin Qt takes for this command line and environment: the
// value of "-platform" (or "--platform"), else QT_QPA_PLATFORM, else Qt's
// default "xcb"; with its options (after ':') as given.
std::string chosenPlatform(int argc, char** argv);

// Empty when the chosen platform needs no X server or the X display it
// names answers; otherwise one line that says why there is no display and
// names it (the value of "-display" or DISPLAY).
std::string missingDisplay(int argc, char** argv);

}  // namespace vema2explorer
