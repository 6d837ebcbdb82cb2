// A machine with filtered enclosure bridges, the bridge filter model and
// identification images in the bridges' EEPROMs.
#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "BridgeAccess.h"
#include "DeviceEnum.h"
#include "EncIdentData.h"
#include "KorvaDriverModel.h"
#include "MachineBuilder.h"
#include "korva_test/plat_root.h"
#include "plat/bridge_filter.h"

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

// A filtered bridge served by the bridge filter model.
inline korva_test::MachineDevice filteredBridge(const std::string& instance, std::uint32_t bus, std::uint32_t dev,
                                                const std::string& parent = "") {
  korva_test::MachineDevice d;
  d.instance = instance;
  d.bus = bus;
  d.address = dev << 16;
  d.parent = parent;
  d.service = plat::kBridgeFilterService;
  d.interfaces.push_back({kBridgeFilterInterfaceGuid, "\\\\?\\bridge#" + instance});
  return d;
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
  plat::BridgeFilterModel::writeEeprom(instance, eeprom);
}

class EnclosureFixture : public korva_test::PlatRootFixture {
 protected:
  void SetUp() override {
    PlatRootFixture::SetUp();
    model = plat::BridgeFilterModel::install();
    // The board driver's double serves the machine's boards: a device of
    // the board driver is present only while a driver serves it.
    boards = korva_test::KorvaDriverModel::install();
    machine.withBoardClass();
  }
  void TearDown() override {
    releaseBridgeList();
    korva_test::KorvaDriverModel::uninstall();
    boards.reset();
    plat::BridgeFilterModel::uninstall();
    PlatRootFixture::TearDown();
  }
  int enumerate() {
    int count = -1;
    EXPECT_EQ(enumerateBridges(count), 0);
    return count;
  }

  std::shared_ptr<plat::BridgeFilterModel> model;
  std::shared_ptr<korva_test::KorvaDriverModel> boards;
  korva_test::MachineBuilder machine;
};

}  // namespace enclosure_test
