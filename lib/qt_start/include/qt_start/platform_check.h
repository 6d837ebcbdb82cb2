// Whether Qt can start the platform it is about to use, asked before the
// application object is made: Qt ends a process whose platform plugin it
// cannot load, or whose X display it cannot connect, with an abort; the
// programs end with one line and their exit code instead.
#pragma once
#include <string>

namespace qt_start {

// The platform list Qt takes for this command line and environment: the
// value of "-platform" (or "--platform", "-platform=..."), else
// QT_QPA_PLATFORM, else Qt's default "xcb"; entries with their options
// (after ':') as given.
std::string chosenPlatform(int argc, char** argv);

// One check per start. An X display that answers stays connected until
// release (or the end of the check object): an X server that has no other
// client resets as its last one leaves, and refuses the connections of
// that moment, Qt's own among them.
class PlatformCheck {
 public:
  PlatformCheck() = default;
  PlatformCheck(const PlatformCheck&) = delete;
  PlatformCheck& operator=(const PlatformCheck&) = delete;
  ~PlatformCheck() { release(); }

  // Empty when a platform of the chosen list (walked as Qt walks it, the
  // first that can start wins) is installed and needs no X server, or is
  // the X one and its display (the value of "-display" or DISPLAY)
  // answers; otherwise one line that says why there is no display, naming
  // the platform Qt does not have or the display that does not answer.
  std::string trouble(int argc, char** argv);
  // Closes the connection the check keeps: called once Qt holds its own.
  void release();

 private:
  // The X display's trouble, empty when it answered (and is kept).
  std::string connectX(int argc, char** argv);

  void* connection_ = nullptr;  // xcb_connection_t
};

}  // namespace qt_start
