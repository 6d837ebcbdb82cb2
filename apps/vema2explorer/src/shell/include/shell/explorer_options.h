// The explorer's command line: the options description "Options" and a
// parse that keeps every option it understood when another word is wrong.
#pragma once
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace vema2explorer {

struct ExplorerOptions {
  bool help = false;
  bool noElevation = false;
  bool addFirewallRule = false;
  bool simAsHardware = false;
  std::optional<std::string> language;
  // "sim-timing": true for "emulated", false for "none"; empty when not given.
  std::optional<bool> emulatedTimes;
  // The parser's messages of the words it dropped, in order.
  std::vector<std::string> warnings;
};

// The options description "Options" as the help shows it.
void printOptionsDescription(std::ostream& out);

// Reads the arguments after the program name. A word the parser refuses
// (an unknown option, an option without its value, a repeated one, a
// stray word) is dropped with its message and the rest parsed again, so
// that "--foo --no-elevation" still means "--no-elevation".
ExplorerOptions parseExplorerOptions(const std::vector<std::string>& arguments);

// What a refused word gives the user: "Warning: " and the message on
// `errors`, the options description on `out`.
void reportOptionWarnings(const ExplorerOptions& options, std::ostream& out, std::ostream& errors);

}  // namespace vema2explorer
