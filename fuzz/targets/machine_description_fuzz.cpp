// Fuzzes the machine description's PCI functions, their boards and filter
// lists, and its services: any text is either listed or refused with a
// text, never a crash.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "plat/devices.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<plat::PciFunctionEntry> functions;
  std::string error;
  const bool ok = plat::parsePciFunctions(text, functions, error);
  // A refusal always says why and lists nothing; a listing always carries
  // a hardware ID that begins the instance id and heads its ID list, and
  // filter lists that join and split back to themselves.
  if (ok != error.empty()) std::abort();
  if (!ok && !functions.empty()) std::abort();
  for (const plat::PciFunctionEntry& f : functions) {
    if (f.hardwareId.empty() || f.instanceId.compare(0, f.hardwareId.size(), f.hardwareId) != 0) std::abort();
    if (f.hardwareIds.empty() || f.hardwareIds.front() != f.hardwareId) std::abort();
    if (f.upperFilters) {
      for (const std::string& name : *f.upperFilters)
        if (name.empty()) std::abort();
      if (plat::splitNameList(plat::joinNameList(*f.upperFilters)) != f.upperFilters) std::abort();
    }
  }
  std::vector<plat::MachineService> services;
  const bool servicesOk = plat::parseMachineServices(text, services, error);
  if (servicesOk != error.empty() || (!servicesOk && !services.empty())) std::abort();
  for (const plat::MachineService& s : services)
    if (s.name.empty() || s.driver.empty()) std::abort();
  return 0;
}
