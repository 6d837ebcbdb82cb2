// Fuzzes the command lines a started program's parameters are split from
// (an elevated relaunch passes its arguments through one): any text splits
// without failing, and every argument it gives, quoted again, makes a line
// that splits back into the same arguments.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "plat/process.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> arguments = plat::splitCommandLine(text);
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    line += plat::quoteArgument(argument);
  }
  if (plat::splitCommandLine(line) != arguments) std::abort();
  // The text itself as one argument survives quoting.
  if (text.find('\0') == std::string::npos && plat::splitCommandLine(plat::quoteArgument(text)) != std::vector{text})
    std::abort();
  return 0;
}
