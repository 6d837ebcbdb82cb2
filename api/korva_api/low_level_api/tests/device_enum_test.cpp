// Board enumeration, PCI locations and the PCI tree over machine descriptions.
#include <gtest/gtest.h>

#include "DeviceEnum.h"
#include "lowlevel_fixture.h"
#include "plat/root.h"

using namespace korva_test;

using DeviceEnumTest = LowLevelFixture;

TEST_F(DeviceEnumTest, CountsBoardsOfTheSetupClass) {
  int count = -5;
  EXPECT_EQ(countDriverBoards(count), ApiSuccess) << "no class installed";
  EXPECT_EQ(count, 0);
  PciNode root;
  EXPECT_EQ(buildPciTree(root), 0);
  EXPECT_TRUE(root.children.empty());

  makeBoards(2);
  EXPECT_EQ(countDeviceBoards(), 2);
  plat::injectFailure("setupapi_class_devs", true);
  EXPECT_EQ(countDriverBoards(count), ApiFailed);
  EXPECT_EQ(countDeviceBoards(), -1);
  plat::injectFailure("setupapi_class_devs", false);
}

TEST_F(DeviceEnumTest, OpensTheNthInterface) {
  makeBoards(2);
  plat::HANDLE h = openDeviceInterface(1);
  ASSERT_TRUE(isValidDeviceHandle(h));
  EXPECT_EQ(boards[1]->openCount(), 1);
  EXPECT_EQ(boards[0]->openCount(), 0);
  closeDeviceHandle(h);
  EXPECT_FALSE(isValidDeviceHandle(openDeviceInterface(2)));
  EXPECT_TRUE(isValidDeviceHandle(nullptr));
  plat::injectFailure("setupapi_interface_detail", true);
  EXPECT_FALSE(isValidDeviceHandle(openDeviceInterface(0)));
  plat::injectFailure("setupapi_interface_detail", false);
}

TEST(ParseVendorDevice, ReadsTheLastVendorAndDeviceTokens) {
  struct Case {
    const char* id;
    bool ok;
    std::uint32_t vendor, device;
  } cases[] = {
      {"PCI\\VEN_1172&DEV_0DE4&SUBSYS_00000000&REV_01\\4&1A2B&0&00E0", true, 0x1172, 0x0DE4},
      {"PCI\\VEN_12D8&DEV_E112\\3&1", true, 0x12D8, 0xE112},
      {"PCI\\VEN_1172&SUBSYS_0\\4&1", false, 0x1172, 0},
      {"PCI\\VEN_XYZ1&DEV_0DE4\\1", false, 0, 0x0DE4},
      {"PCI\\VEN_1111&VEN_2222&DEV_0001", true, 0x2222, 1},
      {"HTREE\\ROOT\\0", false, 0, 0},
  };
  for (const Case& c : cases) {
    std::uint32_t vendor = 0xDEAD, device = 0xDEAD;
    EXPECT_EQ(parseVendorDevice(c.id, vendor, device), c.ok) << c.id;
    if (std::string(c.id).find("VEN_") != std::string::npos) {
      EXPECT_EQ(vendor, c.vendor) << c.id;
    }
    if (std::string(c.id).find("DEV_") != std::string::npos) {
      EXPECT_EQ(device, c.device) << c.id;
    }
  }
}

TEST_F(DeviceEnumTest, TreeMergesSharedBridgesAndKeepsLoneEnclosureBridges) {
  const std::string upstream = "PCI\\VEN_8086&DEV_1234\\3&0";
  const std::string bridge = "PCI\\VEN_12D8&DEV_E110\\3&1";
  const std::string lone = "PCI\\VEN_12D8&DEV_E112\\3&2";
  MachineBuilder machine;
  machine.withBoardClass()
      .bridge(upstream, 0, 1)
      .bridge(bridge, 1, 0, upstream, true)
      .board(boardInstance(0), 2, 0, bridge)
      .board(boardInstance(1), 2, 1, bridge)
      .bridge(lone, 5, 0, "", true)
      .write();
  PciNode root;
  ASSERT_EQ(buildPciTree(root), 0);
  ASSERT_EQ(root.children.size(), 2u);

  const PciNode& top = *root.children[0];
  EXPECT_EQ(top.pci_vendor_id, 0x8086u);
  EXPECT_EQ(top.parent, &root);
  ASSERT_EQ(top.children.size(), 1u);
  const PciNode& enclosure = *top.children[0];
  EXPECT_TRUE(enclosure.IsKnownBoundary);
  EXPECT_TRUE(enclosure.HasBoard);
  EXPECT_FALSE(enclosure.IsBoard);
  EXPECT_EQ(enclosure.parent, &top);
  ASSERT_EQ(enclosure.children.size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const PciNode& b = *enclosure.children[i];
    EXPECT_TRUE(b.IsBoard);
    EXPECT_EQ(b.bus_no, 2u);
    EXPECT_EQ(b.dev_no, i);
    EXPECT_EQ(b.parent, &enclosure);
  }

  const PciNode& loneNode = *root.children[1];
  EXPECT_EQ(loneNode.pci_device_id, 0xE112u);
  EXPECT_TRUE(loneNode.IsKnownBoundary);
  EXPECT_FALSE(loneNode.HasBoard);
  EXPECT_TRUE(loneNode.children.empty());
}

TEST_F(DeviceEnumTest, LocationsFollowTheDeviceAfterTheResetWalk) {
  makeBoards(3);
  for (int i = 0; i < 3; ++i) boards[i]->setPciLocation(0, 10 + i, 20 + i, 0);
  PciLocationMap map;
  ASSERT_EQ(mapPciLocations(map), 3);
  ASSERT_EQ(map.size(), 3u);
  EXPECT_EQ(map[2].busNo, 12);
  EXPECT_EQ(map[2].devNo, 22);

  boards[1]->failCall(KORVA_PCI_BOARD_RESET);
  g_boardCount = 3;
  DevPciBoardReset([](int) { return 0; }, [](int, int*) { return false; });
  ASSERT_EQ(g_boardCount, 2);
  applyPciLocations(map, g_boardProps, g_boardCount);
  EXPECT_EQ(g_boardProps[0].SystemInfo.PCIBusNo, 10);
  EXPECT_EQ(g_boardProps[1].SystemInfo.PCIBusNo, 12) << "record 1 holds device 2";
  EXPECT_EQ(g_boardProps[1].SystemInfo.DevNo, 22);

  boards[2]->failCall(KORVA_GET_PCI_LOCATION);
  PciLocationMap again;
  ASSERT_EQ(mapPciLocations(again), 3);
  EXPECT_EQ(again[2].busNo, -1);
}

// A board that does not open is passed over; the boards after it are still
// located, so none of them drops out of its enclosure.
TEST_F(DeviceEnumTest, ABoardThatDoesNotOpenLeavesTheLaterBoardsLocated) {
  makeBoards(3);
  for (int i = 0; i < 3; ++i) boards[i]->setPciLocation(0, 10 + i, 20 + i, 0);
  driver->failOpen(boardInstance(1), plat::ERROR_ACCESS_DENIED);
  PciLocationMap partial;
  EXPECT_EQ(mapPciLocations(partial), 3);
  EXPECT_EQ(partial.count(1), 0u) << "no location for the board that did not open";
  ASSERT_EQ(partial.count(2), 1u);
  EXPECT_EQ(partial[2].busNo, 12);
  EXPECT_EQ(partial[2].devNo, 22);
}
