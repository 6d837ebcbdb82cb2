// The X display asked before Qt's X platform is. Kept out of the unity
// batches: Xlib's macros (None, Bool, Status ...) would break the headers
// batched after it.
#include "shell/display_check.h"

#include <X11/Xlib.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace vema2explorer {
namespace {

// The value of Qt's option `name` ("-name value", "--name value",
// "-name=value"), or null.
const char* optionValue(int argc, char** argv, const char* name) {
  const std::size_t length = std::strlen(name);
  for (int i = 1; i < argc && argv[i]; ++i) {
    const char* word = argv[i];
    if (word[0] != '-') continue;
    word += word[1] == '-' ? 2 : 1;
    if (std::strncmp(word, name, length) != 0) continue;
    if (word[length] == '\0' && i + 1 < argc) return argv[i + 1];
    if (word[length] == '=') return word + length + 1;
  }
  return nullptr;
}

// Whether every platform of a list such as "xcb" or "wayland;xcb" is the
// X one: Qt falls back to the next when one cannot start.
bool onlyX(const std::string& platforms) {
  std::istringstream list(platforms);
  std::string entry;
  bool any = false;
  while (std::getline(list, entry, ';')) {
    if (entry.substr(0, entry.find(':')) != "xcb") return false;
    any = true;
  }
  return any;
}

}  // namespace

std::string chosenPlatform(int argc, char** argv) {
  if (const char* given = optionValue(argc, argv, "platform")) return given;
  const char* variable = std::getenv("QT_QPA_PLATFORM");
  return variable && *variable ? variable : "xcb";
}

std::string missingDisplay(int argc, char** argv) {
  if (!onlyX(chosenPlatform(argc, argv))) return {};
  const char* given = optionValue(argc, argv, "display");
  const char* display = given ? given : std::getenv("DISPLAY");
  if (!display || !*display)
    return "no X display to open the window on: DISPLAY is not set (QT_QPA_PLATFORM=offscreen starts without one)";
  Display* connection = XOpenDisplay(display);
  if (!connection) return std::string("cannot open the X display '") + display + "' to open the window on";
  XCloseDisplay(connection);
  return {};
}

}  // namespace vema2explorer
