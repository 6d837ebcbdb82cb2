#include "PhysicalCores.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "plat/system.h"

namespace acq_sim::detail {

namespace {

bool readNumber(const std::filesystem::path& file, long& value) {
  std::ifstream in(file);
  return static_cast<bool>(in >> value);
}

}  // namespace

unsigned physicalCoreCount() {
  // Hardware threads of one core share their package and core number. Only
  // the processors the process may run on count: under taskset or in a
  // container's CPU set the others do no work for it.
  const std::vector<unsigned> allowed = plat::allowedProcessors();
  std::set<std::pair<long, long>> cores;
  std::error_code error;
  for (const auto& cpu : std::filesystem::directory_iterator("/sys/devices/system/cpu", error)) {
    const std::string name = cpu.path().filename().string();
    if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos) {
      continue;
    }
    const unsigned number = static_cast<unsigned>(std::stoul(name.substr(3)));
    if (!allowed.empty() && !std::binary_search(allowed.begin(), allowed.end(), number)) continue;
    long package = 0, core = 0;
    if (readNumber(cpu.path() / "topology/physical_package_id", package) &&
        readNumber(cpu.path() / "topology/core_id", core)) {
      cores.emplace(package, core);
    }
  }
  if (!cores.empty()) return static_cast<unsigned>(cores.size());
  return plat::getProcessorCount();
}

}  // namespace acq_sim::detail
