// Enclosure bridges on the in-process device host: their <device>
// elements, the filter's service, EEPROM images where the bridge function
// keeps them, and the filter's requests as the device library sends them.
#pragma once
#include <cstring>
#include <string>
#include <vector>

#include "host_fixture.h"
#include "pcisim/BridgeFunction.h"
#include "plat/bridge_requests.h"
#include "plat/system.h"

namespace devhost_test {

inline const char kE110[] = "PCI\\VEN_12D8&DEV_E110&SUBSYS_00000000&REV_00\\3&1&0&8";
inline const char kE112[] = "PCI\\VEN_12D8&DEV_E112&SUBSYS_00000000&REV_00\\3&1&0&10";
inline const char kBridgeInterface[] = "{FD8AF7F3-65D4-48D5-9FAE-33BDCBC803B6}";

inline std::string service(bool installed) {
  std::string s = "<service name='vmencdrv' driver='vema2' installed='";
  s.append(installed ? "true" : "false").append("'/>");
  return s;
}

// A bridge <device>; `filters` null: no upper-filter property.
inline std::string bridgeDevice(const std::string& instance, const char* filters, std::uint32_t bus = 2) {
  std::string d = "<device instance='";
  for (char c : instance) d.append(c == '&' ? "&amp;" : std::string(1, c));
  d.append("' bus='").append(std::to_string(bus)).append("' address='0'");
  if (filters) d.append(" upperFilters='").append(filters).append("'");
  return d.append("/>");
}

struct BridgeImage {
  std::uint32_t failed;
  std::uint16_t words[128];
  std::int32_t secondaryBus;
};
static_assert(sizeof(BridgeImage) == 264);

class BridgeFixture : public HostFixture {
 protected:
  // Word i of every bridge's EEPROM reads 0x100 + i.
  static void seed(const std::string& instance) {
    std::uint16_t words[pcisim::kBridgeEepromWords];
    for (std::uint16_t i = 0; i < pcisim::kBridgeEepromWords; ++i) words[i] = static_cast<std::uint16_t>(0x100 + i);
    pcisim::BridgeFunction::writeImage(instance, words);
  }
  static std::uint16_t word(const std::string& instance, std::uint32_t index) {
    std::uint16_t words[pcisim::kBridgeEepromWords];
    pcisim::BridgeFunction::readImage(instance, words);
    return words[index];
  }

  // The device paths of the enclosure bridge interface.
  std::vector<std::string> bridgePaths() { return interfacePaths(kBridgeInterface); }
  // The instance ids of the present PCI devices.
  std::vector<std::string> presentDevices() {
    plat::HDEVINFO set =
        plat::SetupDiGetClassDevsA(nullptr, "PCI", nullptr, plat::DIGCF_ALLCLASSES | plat::DIGCF_PRESENT);
    std::vector<std::string> ids;
    plat::SP_DEVINFO_DATA data{};
    data.cbSize = sizeof data;
    for (plat::DWORD i = 0; plat::SetupDiEnumDeviceInfo(set, i, &data); ++i) {
      char id[512] = {};
      if (plat::CM_Get_Device_IDA(data.DevInst, id, sizeof id - 1, 0) == plat::CR_SUCCESS) ids.emplace_back(id);
    }
    plat::SetupDiDestroyDeviceInfoList(set);
    return ids;
  }
  plat::HANDLE openBridge(const std::string& instance) {
    for (const std::string& path : bridgePaths()) {
      std::string wanted = instance;
      for (char& c : wanted)
        if (c == '\\') c = '#';
      if (path.find(wanted) == std::string::npos) continue;
      return plat::CreateDeviceFileA(path.c_str(), plat::GENERIC_READ | plat::GENERIC_WRITE, 0, plat::OPEN_EXISTING, 0);
    }
    return plat::INVALID_HANDLE_VALUE;
  }

  struct Reply {
    bool ok;
    plat::DWORD error;
    plat::DWORD returned;
  };
  // Request n with `buffer` as its output buffer (every byte travels there).
  static Reply request(plat::HANDLE h, std::uint32_t n, void* buffer, plat::DWORD bytes) {
    Reply r{};
    r.ok = plat::DeviceIoControl(h, plat::bridgeFilterRequest(n), nullptr, 0, buffer, bytes, &r.returned, nullptr);
    r.error = r.ok ? 0 : plat::GetLastError();
    return r;
  }

  // What the updater does for a bridge: DICS_PROPCHANGE through the set-up
  // calls, which replays its stack in this process.
  static bool restart(const std::string& instance) {
    plat::HDEVINFO set = plat::SetupDiCreateDeviceInfoList(nullptr, nullptr);
    plat::SP_DEVINFO_DATA device{};
    device.cbSize = sizeof device;
    bool ok = plat::SetupDiOpenDeviceInfoA(set, instance.c_str(), nullptr, 0, &device);
    plat::SP_PROPCHANGE_PARAMS change{};
    change.ClassInstallHeader.cbSize = sizeof change.ClassInstallHeader;
    change.ClassInstallHeader.InstallFunction = plat::DIF_PROPERTYCHANGE;
    change.StateChange = plat::DICS_PROPCHANGE;
    change.Scope = plat::DICS_FLAG_GLOBAL;
    ok = ok && plat::SetupDiSetClassInstallParamsA(set, &device, &change.ClassInstallHeader, sizeof change) &&
         plat::SetupDiChangeState(set, &device);
    if (!ok) ADD_FAILURE() << "restart of " << instance << ": error " << plat::GetLastError();
    plat::SetupDiDestroyDeviceInfoList(set);
    return ok;
  }
};

}  // namespace devhost_test
