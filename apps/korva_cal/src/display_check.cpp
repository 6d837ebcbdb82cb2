// The platform the server's window would be shown on.
#include "korva_cal/display_check.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include "qt_start/platform_check.h"

namespace korva_cal {

// Decides from the raw arguments whether command line mode is asked for and, if so, sets Qt's
// offscreen platform before the platform check runs. Long names may be shortened and case is
// ignored: "--comm" and "-C" both ask for it.
bool asksCommandLineMode(int argc, char** argv) {
  const std::string longName = "command_line";
  for (int i = 1; i < argc && argv[i]; ++i) {
    std::string arg = argv[i];
    std::transform(arg.begin(), arg.end(), arg.begin(), [](unsigned char c) { return std::tolower(c); });
    if (arg.rfind("--", 0) == 0) {
      // Without '=' the subtraction leaves a huge count, which substr() cuts to the rest of the
      // argument.
      const std::string name = arg.substr(2, arg.find('=') - 2);
      if (!name.empty() && longName.compare(0, name.size(), name) == 0) return true;
      continue;
    }
    if (arg.size() < 2 || arg[0] != '-') continue;
    // Switches may share one dash; an option with a value ends the group.
    for (std::size_t at = 1; at < arg.size(); ++at) {
      if (arg[at] == 'c') return true;
      // "-vc" asks for the mode, while in "-pc" the c belongs to the value of p.
      if (std::string("pbse").find(arg[at]) != std::string::npos) break;
    }
  }
  return false;
}

void chooseCommandLinePlatform(int argc, char** argv) {
  if (asksCommandLineMode(argc, argv)) ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

std::string startTrouble(int argc, char** argv, qt_start::PlatformCheck& check) {
  chooseCommandLinePlatform(argc, argv);
  const std::string trouble = check.trouble(argc, argv);
  if (trouble.empty()) return {};
  return "KORVA_CAL: " + trouble +
         (asksCommandLineMode(argc, argv) ? ""
                                          : ": start KORVA_CAL with -c (command line mode) to serve without a window");
}

}  // namespace korva_cal
