// Fuzzes the explorer's start-up texts. The input's first line is a
// firmware listing and two version texts (split at the first blank); the
// rest a command line. The listing's update time is a whole number of
// seconds, versions compare the other way round when swapped, the parse of
// any command line ends with its options read, and the elevated copy's
// parameters give back the arguments and the two options once each.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/process.h"
#include "shell/explorer_options.h"
#include "shell/firewall_rule.h"
#include "support/status_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t lineEnd = text.find('\n');
  const std::string first = text.substr(0, lineEnd);
  const std::string commandLine = lineEnd == std::string::npos ? std::string() : text.substr(lineEnd + 1);

  if (vema2explorer::getEstimatedUpdateTime(first) < 0) std::abort();
  const std::size_t blank = first.find(' ');
  const std::string reference = first.substr(0, blank);
  const std::string candidate = blank == std::string::npos ? std::string() : first.substr(blank + 1);
  std::string forward, backward;
  const bool read = vema2explorer::compareVersions(reference, candidate, forward);
  if (read != vema2explorer::compareVersions(candidate, reference, backward)) std::abort();
  if (read && (forward == "Newer") != (backward == "Older")) std::abort();

  const std::vector<std::string> arguments = plat::splitCommandLine(commandLine);
  vema2explorer::ExplorerOptions options = vema2explorer::parseExplorerOptions(arguments);
  (void)options;

  const std::vector<std::string> relaunched = plat::splitCommandLine(vema2explorer::elevatedParameters(arguments));
  if (relaunched.size() < 2 || relaunched[relaunched.size() - 2] != "--no-elevation" ||
      relaunched.back() != "--add-fw-rule")
    std::abort();
  std::size_t kept = 0;
  for (const std::string& argument : arguments) {
    const bool isOption = argument.size() > 2 && (std::string("--no-elevation").rfind(argument, 0) == 0 ||
                                                  std::string("--add-fw-rule").rfind(argument, 0) == 0);
    if (isOption) continue;
    if (kept >= relaunched.size() - 2 || relaunched[kept] != argument) std::abort();
    ++kept;
  }
  if (kept != relaunched.size() - 2) std::abort();
  return 0;
}
