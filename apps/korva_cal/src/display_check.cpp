// The X display the window would be shown on. Kept out of the unity batches:
// Xlib's macros (None, Bool, Status ...) would break the headers after it.
#include "korva_cal/display_check.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string_view>

namespace korva_cal {
namespace {

// The value Qt takes for its own option `name` ("-name value" or
// "-name=value", one dash or two); empty when it is not given.
std::string qtOption(int argc, char** argv, std::string_view name) {
  for (int i = 1; i + 1 <= argc && argv[i]; ++i) {
    std::string_view word = argv[i];
    if (word.size() < 2 || word[0] != '-') continue;
    word.remove_prefix(word[1] == '-' ? 2 : 1);
    if (word.substr(0, name.size()) != name) continue;
    if (word.size() == name.size() && i + 1 < argc && argv[i + 1]) return argv[i + 1];
    if (word.size() > name.size() && word[name.size()] == '=') return std::string(word.substr(name.size() + 1));
  }
  return {};
}

// Qt's X platform alone: a list such as "wayland;xcb" falls back to the
// next entry when one cannot start, another platform needs no X server.
bool needsX(const std::string& platforms) {
  std::size_t from = 0;
  while (from <= platforms.size()) {
    const std::size_t end = std::min(platforms.find(';', from), platforms.size());
    const std::string entry = platforms.substr(from, end - from);
    if (entry.substr(0, entry.find(':')) != "xcb") return false;
    from = end + 1;
  }
  return true;
}

}  // namespace

bool asksCommandLineMode(int argc, char** argv) {
  const std::string longName = "command_line";
  for (int i = 1; i < argc && argv[i]; ++i) {
    std::string arg = argv[i];
    std::transform(arg.begin(), arg.end(), arg.begin(), [](unsigned char c) { return std::tolower(c); });
    if (arg.rfind("--", 0) == 0) {
      const std::string name = arg.substr(2, arg.find('=') - 2);
      if (!name.empty() && longName.compare(0, name.size(), name) == 0) return true;
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-') continue;
    // Switches may share one dash; an option with a value ends the group.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      if (arg[at] == 'c') return true;
      if (std::string("pbse").find(arg[at]) != std::string::npos) break;
    }
  }
  return false;
}

std::string missingDisplay(int argc, char** argv) {
  if (asksCommandLineMode(argc, argv)) return {};
  std::string platform = qtOption(argc, argv, "platform");
  if (platform.empty()) {
    const char* chosen = std::getenv("QT_QPA_PLATFORM");
    platform = chosen && *chosen ? chosen : "xcb";
  }
  if (!needsX(platform)) return {};
  std::string display = qtOption(argc, argv, "display");
  if (display.empty()) {
    const char* variable = std::getenv("DISPLAY");
    if (variable) display = variable;
  }
  const std::string withoutOne = ": start KORVA_CAL with -c (command line mode) to serve without a window";
  if (display.empty()) return "KORVA_CAL has no X display to show its window on: DISPLAY is not set" + withoutOne;
  Display* connection = XOpenDisplay(display.c_str());
  if (!connection) return "KORVA_CAL cannot open the X display '" + display + "' to show its window on" + withoutOne;
  XCloseDisplay(connection);
  return {};
}

}  // namespace korva_cal
