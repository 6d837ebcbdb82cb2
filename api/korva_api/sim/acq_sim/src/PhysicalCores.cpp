#include "PhysicalCores.h"

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <utility>

namespace acq_sim::detail {

namespace {

bool readNumber(const std::filesystem::path& file, long& value) {
  std::ifstream in(file);
  return static_cast<bool>(in >> value);
}

}  // namespace

unsigned physicalCoreCount() {
  // Hardware threads of one core share their package and core number.
  std::set<std::pair<long, long>> cores;
  std::error_code error;
  for (const auto& cpu : std::filesystem::directory_iterator("/sys/devices/system/cpu", error)) {
    const std::string name = cpu.path().filename().string();
    if (name.size() < 4 || name.compare(0, 3, "cpu") != 0 ||
        name.find_first_not_of("0123456789", 3) != std::string::npos) {
      continue;
    }
    long package = 0, core = 0;
    if (readNumber(cpu.path() / "topology/physical_package_id", package) &&
        readNumber(cpu.path() / "topology/core_id", core)) {
      cores.emplace(package, core);
    }
  }
  if (!cores.empty()) return static_cast<unsigned>(cores.size());
  const unsigned threads = std::thread::hardware_concurrency();
  return threads == 0 ? 1 : threads;
}

}  // namespace acq_sim::detail
