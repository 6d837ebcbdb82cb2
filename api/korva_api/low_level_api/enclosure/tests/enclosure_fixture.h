// A machine with filtered enclosure bridges on the device host (run
// in-process: the bridges' stacks with the filter driver; boards are the
// board driver's double) and identification images in the bridges'
// EEPROMs.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>

#include "BridgeAccess.h"
#include "DeviceEnum.h"
#include "EncIdentData.h"
#include "KorvaDriverModel.h"
#include "MachineBuilder.h"
#include "devhost/DeviceHost.h"
#include "korva_test/plat_root.h"
#include "pcisim/BridgeFunction.h"
#include "plat/bridge_requests.h"
#include "plat/device_host.h"

namespace enclosure_test {

inline std::string bridgeId(std::uint32_t device, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "PCI\\VEN_12D8&DEV_%04X\\4&%d", device, n);
  return text;
}
inline std::string boardId(std::uint32_t device, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "PCI\\VEN_1172&DEV_%04X\\5&%d", device, n);
  return text;
}

inline constexpr char kFilterName[] = "vmencdrv";

// A bridge with the filter among its upper filters.
inline korva_test::MachineDevice filteredBridge(const std::string& instance, std::uint32_t bus, std::uint32_t dev,
                                                const std::string& parent = "") {
  korva_test::MachineDevice d;
  d.instance = instance;
  d.bus = bus;
  d.address = dev << 16;
  d.parent = parent;
  d.upperFilters = kFilterName;
  return d;
}

// The device path of the filter's interface on a bridge.
inline std::string bridgePath(const std::string& instance) {
  std::string path = "\\\\?\\" + instance + "#" + kBridgeFilterInterfaceGuid;
  for (std::size_t i = 4; i < path.size(); ++i)
    if (path[i] == '\\') path[i] = '#';
  return path;
}

// The bridges' stacks only: the board devices are the double's.
inline bool attachBridgeHost(const PlatDeviceHostServices* services, PlatDeviceHostOps* ops) {
  return devhost::DeviceHost::attach(services, ops, {}, devhost::BackendMakers{});
}

inline EncIdentData sampleIdentification(std::uint32_t name, std::uint32_t serial) {
  EncIdentData r;
  r.EncType = 0;
  r.EncVersion = 0;
  r.EncName = name;
  r.SerialNumber = serial;
  r.Options = {{kEncOptionSync, 0, {2}}};
  r.UserData = "C0FFEE";
  return r;
}

// Stores the record's image where the bridge kind keeps it.
inline void storeImage(const std::string& instance, EncIdentData record, bool small) {
  record.MaxNettoSize = small ? kSmallImageBytes : kImageBytes;
  ImageWords image{};
  ASSERT_EQ(encodeIdentificationImage(&record, &image), 0);
  std::uint16_t eeprom[plat::kBridgeEepromWords];
  for (std::uint16_t& w : eeprom) w = 0xAAAA;
  const std::uint32_t base = small ? 52 : 0;
  for (std::uint32_t k = 0; base + k < plat::kBridgeEepromWords; ++k) eeprom[base + k] = image[k];
  pcisim::BridgeFunction::writeImage(instance, eeprom);
}

class EnclosureFixture : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    plat::useDeviceHost(&attachBridgeHost);
    // The board driver's double serves the machine's boards: a device of
    // the board driver is present only while a driver serves it.
    boards = korva_test::KorvaDriverModel::install();
    machine.withBoardClass().service(kFilterName, "vema2", true);
  }
  void TearDown() override {
    releaseBridgeList();
    korva_test::KorvaDriverModel::uninstall();
    boards.reset();
    plat::useDeviceHost(nullptr);
    PlatRootFixture::TearDown();
  }
  // The bridges' stacks of the machine as written (the host attaches at
  // the first listing).
  devhost::BridgeStacks& bridges() {
    plat::SetupDiDestroyDeviceInfoList(
        plat::SetupDiGetClassDevsA(nullptr, "PCI", nullptr, plat::DIGCF_ALLCLASSES | plat::DIGCF_PRESENT));
    devhost::DeviceHost* host = devhost::DeviceHost::current();
    if (!host) throw std::runtime_error("no device host attached");
    return host->bridges();
  }
  int enumerate() {
    int count = -1;
    EXPECT_EQ(enumerateBridges(count), 0);
    return count;
  }

  std::shared_ptr<korva_test::KorvaDriverModel> boards;
  korva_test::MachineBuilder machine;
};

}  // namespace enclosure_test
