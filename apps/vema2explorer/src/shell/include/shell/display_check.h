// Whether the window system Qt is about to use can be reached, asked before
// the application object is made: Qt ends a process whose platform it
// cannot load or whose X display it cannot connect with an abort, the
// explorer's start with its exit code 1.
#pragma once
#include <string>

namespace vema2explorer {

// The platform plugin Qt takes for this command line and environment: the
// value of "-platform" (or "--platform"), else QT_QPA_PLATFORM, else Qt's
// default "xcb"; with its options (after ':') as given.
std::string chosenPlatform(int argc, char** argv);

// Empty when a platform of the chosen list is installed and needs no X
// server, or is the X one and its display (the value of "-display" or
// DISPLAY) answers; otherwise one line that says why there is no display,
// naming the platform Qt does not have or the display that does not answer.
std::string missingDisplay(int argc, char** argv);

}  // namespace vema2explorer
