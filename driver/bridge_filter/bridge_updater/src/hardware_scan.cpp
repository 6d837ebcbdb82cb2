// The updater's device work: the PCI devices through the set-up calls, the
// boards and Pericom bridges by hardware ID, the bridges' upper filters
// edited and the bridges restarted, and the filter driver's INF.
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "plat/devices.h"
#include "plat/system.h"
#include "plat/wide_text.h"
#include "updater.h"

namespace bridge_updater {
namespace {

using plat::DWORD;

bool equalNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

bool startsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equalNoCase(text.substr(0, prefix.size()), prefix);
}

// The strings of a multi-string, up to its closing empty string.
std::vector<std::string> multiSzStrings(const char* buffer, std::uint32_t size) {
  std::vector<std::string> strings;
  std::uint32_t at = 0;
  while (at < size && buffer[at] != '\0') {
    std::uint32_t end = at;
    while (end < size && buffer[end] != '\0') ++end;
    strings.emplace_back(buffer + at, end - at);
    at = end + 1;
  }
  return strings;
}

// The device's hardware IDs; false (reported) when they cannot be read.
bool readHardwareIds(plat::HDEVINFO set, plat::SP_DEVINFO_DATA& device, std::vector<std::string>& ids) {
  DWORD size = 0;
  if (!plat::SetupDiGetDeviceRegistryPropertyA(set, &device, plat::SPDRP_HARDWAREID, nullptr, nullptr, 0, &size)) {
    const DWORD error = plat::GetLastError();
    if (error != plat::ERROR_INSUFFICIENT_BUFFER) {
      report_error("Error retrieving HWID size with code %d", static_cast<int>(error));
      return false;
    }
  }
  std::vector<char> buffer;
  try {
    buffer.resize(size);
  } catch (const std::bad_alloc&) {
    report_error("Error allocating buffer for HWID text with code %d", static_cast<int>(plat::ERROR_NOT_ENOUGH_MEMORY));
    return false;
  }
  if (!plat::SetupDiGetDeviceRegistryPropertyA(set, &device, plat::SPDRP_HARDWAREID, nullptr,
                                               reinterpret_cast<plat::BYTE*>(buffer.data()), size, &size)) {
    report_error("Error retrieving HWID text with code %d", static_cast<int>(plat::GetLastError()));
    return false;
  }
  ids = multiSzStrings(buffer.data(), size);
  return true;
}

struct Kind {
  const char* prefix;
  const char* foundLine;
};

// Matches the device's first hardware ID against `kinds`; each string of
// its hardware IDs is traced with the line of the kind found, or with
// `unknownLine` when none is and one is given.
bool matchKinds(int index, plat::HDEVINFO set, plat::SP_DEVINFO_DATA& device, std::string& hardwareId,
                const std::vector<Kind>& kinds, unsigned level, const char* unknownLine) {
  std::vector<std::string> ids;
  if (!readHardwareIds(set, device, ids)) return false;
  hardwareId = ids.empty() ? std::string() : ids.front();
  const Kind* found = nullptr;
  for (const Kind& kind : kinds)
    if (startsWithNoCase(hardwareId, kind.prefix)) found = &kind;
  const char* line = found ? found->foundLine : unknownLine;
  if (line)
    for (const std::string& id : ids)
      if (!id.empty()) report_verbose(found ? level : 3, line, index, id.c_str());
  return found != nullptr;
}

bool matchPericomBridge(int index, plat::HDEVINFO set, plat::SP_DEVINFO_DATA& device, std::string& hardwareId) {
  return matchKinds(index, set, device, hardwareId,
                    {{"PCI\\VEN_12D8&DEV_E110", "Pericom bridge (e110) found: index %d => %s"},
                     {"PCI\\VEN_12D8&DEV_E112", "Pericom bridge (e112) found: index %d => %s"}},
                    2, "Unknown device: index %d => %s");
}

bool matchKorvaBoard(int index, plat::HDEVINFO set, plat::SP_DEVINFO_DATA& device, std::string& hardwareId) {
  return matchKinds(index, set, device, hardwareId,
                    {{"PCI\\VEN_1172&DEV_0006", "KORVA(L) board found: index %d => %s"},
                     {"PCI\\VEN_1172&DEV_0DE4", "KORVA(A) board found: index %d => %s"}},
                    2, nullptr);
}

bool matchVema3Controller(int index, plat::HDEVINFO set, plat::SP_DEVINFO_DATA& device, std::string& hardwareId) {
  return matchKinds(index, set, device, hardwareId,
                    {{"PCI\\VEN_1172&DEV_0DE6", "KORVA(C) board found: index %d => %s"}}, 2, nullptr);
}

void enumerateKorvaDevices(UpdaterOptions& options, plat::HDEVINFO set, HardwareScan& scan) {
  report_verbose(1, "enumerateKorvaDevices");
  bool vema3Seen = false;
  plat::SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; plat::SetupDiEnumDeviceInfo(set, index, &device); ++index) {
    const int i = static_cast<int>(index);
    std::string hardwareId;
    if (matchKorvaBoard(i, set, device, hardwareId)) {
      scan.boards.push_back({i, false, hardwareId});
    } else if (matchVema3Controller(i, set, device, hardwareId)) {
      scan.boards.push_back({i, true, hardwareId});
      vema3Seen = true;
    }
  }
  if (vema3Seen) {
    // The asked-for change is not made: an error, and the run does not end
    // with 0.
    if (options.opt_add) {
      report_error("--add not possible for VEMA3 enclosures.");
      changeFailed = true;
    }
    options.opt_add = false;
  }
}

// The device's upper filters; size 0 when it has none.
void readUpperFilters(plat::HDEVINFO set, plat::SP_DEVINFO_DATA& device, std::vector<char>& list, std::uint32_t& size) {
  list.clear();
  size = 0;
  DWORD needed = 0;
  if (plat::SetupDiGetDeviceRegistryPropertyA(set, &device, plat::SPDRP_UPPERFILTERS, nullptr, nullptr, 0, &needed))
    return;  // no bytes at all
  const DWORD error = plat::GetLastError();
  if (error == plat::ERROR_INVALID_DATA) return;
  if (error != plat::ERROR_INSUFFICIENT_BUFFER) {
    report_error("Error retrieving UpperFilters setting size with code %d", static_cast<int>(error));
    return;
  }
  try {
    list.resize(needed);
  } catch (const std::bad_alloc&) {
    report_error("Error allocating buffer for UpperFilters setting text with code %d",
                 static_cast<int>(plat::ERROR_NOT_ENOUGH_MEMORY));
    return;
  }
  if (!plat::SetupDiGetDeviceRegistryPropertyA(set, &device, plat::SPDRP_UPPERFILTERS, nullptr,
                                               reinterpret_cast<plat::BYTE*>(list.data()), needed, &needed)) {
    report_error("Error retrieving UpperFilters setting text with code %d", static_cast<int>(plat::GetLastError()));
    list.clear();
    return;
  }
  size = needed;
}

void restartBridge(plat::HDEVINFO set, plat::SP_DEVINFO_DATA& device, bool changed, bool forced) {
  report_verbose(1, "Rebuilding driver stack (change = %d, opt_force_rebuild = %d)", changed ? 1 : 0, forced ? 1 : 0);
  plat::SP_PROPCHANGE_PARAMS change{};
  change.ClassInstallHeader.cbSize = sizeof change.ClassInstallHeader;
  change.ClassInstallHeader.InstallFunction = plat::DIF_PROPERTYCHANGE;
  change.StateChange = plat::DICS_PROPCHANGE;
  change.Scope = plat::DICS_FLAG_GLOBAL;
  change.HwProfile = 0;
  if (!plat::SetupDiSetClassInstallParamsA(set, &device, &change.ClassInstallHeader, sizeof change)) {
    report_error("SetupDiSetClassInstallParams failed with code %d", static_cast<int>(plat::GetLastError()));
    changeFailed = true;
  } else if (!plat::SetupDiChangeState(set, &device)) {
    report_error("SetupDiChangeState failed with code %d", static_cast<int>(plat::GetLastError()));
    changeFailed = true;
  }
}

void enumeratePciBridges(const UpdaterOptions& options, plat::HDEVINFO set, HardwareScan& scan) {
  report_verbose(1, "enumeratePciBridges");
  plat::SP_DEVINFO_DATA device{};
  device.cbSize = sizeof device;
  for (DWORD index = 0; plat::SetupDiEnumDeviceInfo(set, index, &device); ++index) {
    const int i = static_cast<int>(index);
    std::string hardwareId;
    if (!matchPericomBridge(i, set, device, hardwareId)) {
      report_verbose(2, "Scanning PCI device: index %d no Pericom bridge", i);
      continue;
    }
    report_verbose(2, "Scanning PCI device: index %d", i);
    std::vector<char> list;
    std::uint32_t size = 0;
    readUpperFilters(set, device, list, size);
    if (size == 0) report_verbose(1, "Pericom bridge with index %d has no UpperFilter entry", i);
    // Whole names only: "vmencdrvX" is another driver, not the filter.
    bool present = false;
    for (const std::string& entry : multiSzStrings(list.data(), size)) {
      report_verbose(1, "FilterEntry : %s", entry.c_str());
      if (equalNoCase(entry, filterDriverName)) present = true;
    }
    scan.bridges.push_back(
        {i, hardwareId, present ? 1u : 0u, size ? joinMultiSz(list.data(), size, ",") : std::string(), device.DevInst});

    bool change = false;
    if (present && options.opt_remove) {
      report_verbose(1, "INFO: RemoveFilterEntry Section launched");
      RemoveFilterEntry(list, size);
      change = true;
    } else if (!present && options.opt_add) {
      report_verbose(1, "INFO: AddFilterEntry Section launched");
      AddFilterEntry(list, size);
      change = true;
    }
    if (change) {
      report_verbose(1, "SetupDiSetDeviceRegistryProperty SPDRP_UPPERFILTERS %s",
                     joinMultiSz(list.data(), size, ",").c_str());
      if (!plat::SetupDiSetDeviceRegistryPropertyA(set, &device, plat::SPDRP_UPPERFILTERS,
                                                   reinterpret_cast<const plat::BYTE*>(list.data()), size)) {
        const DWORD error = plat::GetLastError();
        if (error == plat::ERROR_ACCESS_DENIED) {
          elevationNeeded = true;
        } else {
          report_error("Failed to inject UpperFilters setting text with code %d", static_cast<int>(error));
          changeFailed = true;
        }
        return;  // no further device of this set is touched
      }
    }
    if (change || options.opt_force_rebuild) restartBridge(set, device, change, options.opt_force_rebuild);
  }
}

plat::HDEVINFO pciDevices(DWORD flags) {
  plat::HDEVINFO set = plat::SetupDiGetClassDevsA(nullptr, "PCI", nullptr, flags);
  if (set == plat::INVALID_HANDLE_VALUE) report_error("Error acquiring class devices!");
  return set;
}

void announceOmittedInstall() { std::cout << "Driver install omitted - no inf file given\n"; }

// "<section> 132 <path>": 128, the INF's folder is the source path, plus
// 4, ask for a restart only when one is needed.
void runInfSection(const char* section, const std::string& path) {
  const std::string command = std::string(section) + " 132 " + path;
  const std::wstring wide = plat::wideFromUtf8(command);
  report_verbose(1, "INFO: InstallHinfSectionW %s", command.c_str());
  plat::InstallHinfSectionW(nullptr, nullptr, wide.c_str(), 0);
}

}  // namespace

HardwareScan scanHardwarePresent(UpdaterOptions& options) {
  report_verbose(1, "scanHardwarePresent");
  HardwareScan scan;
  plat::HDEVINFO set = pciDevices(plat::DIGCF_ALLCLASSES | plat::DIGCF_PRESENT);
  if (set == plat::INVALID_HANDLE_VALUE) return scan;
  enumerateKorvaDevices(options, set, scan);
  const UpdaterOptions recordOnly;
  enumeratePciBridges(recordOnly, set, scan);
  plat::SetupDiDestroyDeviceInfoList(set);
  return scan;
}

HardwareScan scanHardwareAll(UpdaterOptions& options) {
  report_verbose(1, "scanHardwareAll");
  HardwareScan scan;
  plat::HDEVINFO set = pciDevices(plat::DIGCF_ALLCLASSES);
  if (set == plat::INVALID_HANDLE_VALUE) return scan;
  // A filter whose driver could not be installed is not named in any
  // bridge: its bridges would no longer start.
  UpdaterOptions edits = options;
  if (options.opt_add) {
    if (options.opt_inf_file.empty())
      announceOmittedInstall();
    else if (!installDriverInf(options.opt_inf_file))
      edits.opt_add = false;
  }
  enumeratePciBridges(edits, set, scan);
  if (options.opt_remove) {
    if (!options.opt_inf_file.empty())
      uninstallDriverInf(options.opt_inf_file);
    else
      announceOmittedInstall();
  }
  plat::SetupDiDestroyDeviceInfoList(set);
  return scan;
}

void AddFilterEntry(std::vector<char>& list, std::uint32_t& size) {
  const auto n = static_cast<std::uint32_t>(filterDriverName.size());
  report_verbose(3, "AddFilterEntry Size = %d, Data = %s", static_cast<int>(size),
                 size ? joinMultiSz(list.data(), size, ",").c_str() : "");
  std::uint32_t newSize = 0;
  std::uint32_t at = 0;
  if (size) {
    report_verbose(3, "AddFilterEntry; Reallocating existing buffer");
    newSize = size + n + 1;
    at = size - 1;  // over the closing empty string
  } else {
    report_verbose(3, "AddFilterEntry; Allocating new buffer");
    newSize = n + 2;
  }
  list.resize(newSize);
  std::memcpy(list.data() + at, filterDriverName.c_str(), n + 1);
  list[newSize - 1] = '\0';
  report_verbose(3, "AddFilterEntry NewSize = %d, NewData = %s", static_cast<int>(newSize), list.data());
  size = newSize;
}

bool RemoveFilterEntry(std::vector<char>& list, std::uint32_t& size) {
  if (size)
    report_verbose(3, "RemoveFilterEntry Size = %d, Data = %s", static_cast<int>(size),
                   joinMultiSz(list.data(), size, ",").c_str());
  else
    report_verbose(3, "RemoveFilterEntry Size = %d, Data = %d", 0, 0);
  if (size == 0) return false;
  std::vector<char> kept;
  kept.reserve(size + 1);
  bool found = false;
  for (const std::string& entry : multiSzStrings(list.data(), size)) {
    if (equalNoCase(entry, filterDriverName)) {
      found = true;
      continue;
    }
    kept.insert(kept.end(), entry.begin(), entry.end());
    kept.push_back('\0');
  }
  report_verbose(3, "RemoveFilterEntry; NewSize = %d, Found = %d", static_cast<int>(kept.size()), found ? 1 : 0);
  kept.push_back('\0');
  size = static_cast<std::uint32_t>(kept.size());
  list = std::move(kept);
  return found;
}

std::string joinMultiSz(const char* buffer, std::uint32_t size, const std::string& separator) {
  std::string joined;
  std::uint32_t start = 0;
  for (std::uint32_t i = 0; i < size; ++i) {
    if (buffer[i] != '\0') continue;
    joined += separator;
    joined.append(buffer + start, i - start);
    start = i + 1;
  }
  if (!separator.empty()) {
    if (joined.compare(0, separator.size(), separator) == 0) joined.erase(0, separator.size());
    if (joined.size() >= separator.size() &&
        joined.compare(joined.size() - separator.size(), separator.size(), separator) == 0)
      joined.erase(joined.size() - separator.size());
  }
  return joined;
}

bool installDriverInf(const std::string& path) {
  report_verbose(1, "INFO: Hinf Install Section launched %s", path.c_str());
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    report_error("Could not open %s. Driver install failed; no bridge gets the filter %s.", path.c_str(),
                 filterDriverName.c_str());
    changeFailed = true;
    return false;
  }
  runInfSection("DefaultInstall", path);
  plat::Sleep(1000);
  return true;
}

bool uninstallDriverInf(const std::string& path) {
  report_verbose(1, "INFO: Hinf Uninstall Section launched %s", path.c_str());
  std::error_code ec;
  if (!std::filesystem::exists(path, ec)) {
    report_error("Could not open %s. Driver uninstall failed.", path.c_str());
    changeFailed = true;
    return false;
  }
  plat::Sleep(1000);
  runInfSection("DefaultUninstall", path);
  plat::Sleep(1000);
  return true;
}

}  // namespace bridge_updater
