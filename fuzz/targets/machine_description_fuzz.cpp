// Fuzzes the machine description's PCI functions and their boards: any
// text is either listed or refused with a text, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "plat/devices.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<plat::PciFunctionEntry> functions;
  std::string error;
  const bool ok =
      plat::parsePciFunctions(std::string_view(reinterpret_cast<const char*>(data), size), functions, error);
  // A refusal always says why and lists nothing; a listing always carries
  // a hardware ID that begins the instance id.
  if (ok == error.empty()) {
    for (const plat::PciFunctionEntry& f : functions)
      if (f.hardwareId.empty() || f.instanceId.compare(0, f.hardwareId.size(), f.hardwareId) != 0) std::abort();
  } else {
    std::abort();
  }
  if (!ok && !functions.empty()) std::abort();
  return 0;
}
