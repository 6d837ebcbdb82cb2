// Fuzzes the hardware IDs of the machine description's PCI functions, from
// which their configuration space is made: parsed or refused with a text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pcisim/ConfigSpace.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pcisim::PciIds ids;
  std::string error;
  const bool ok = pcisim::parseHardwareId(std::string_view(reinterpret_cast<const char*>(data), size), ids, error);
  if (ok != error.empty()) std::abort();
  if (ok) {
    // A parsed ID makes a configuration space that reads back its IDs.
    pcisim::ConfigSpace config(ids, {0x1000, 0x10000}, {0xE0000000, 0xE0010000}, 16);
    if (config.read32(0) != (std::uint32_t{ids.device} << 16 | ids.vendor)) std::abort();
  }
  return 0;
}
