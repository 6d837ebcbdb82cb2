#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "enclosure_fixture.h"
#include "plat/device_io.h"

namespace {

using namespace enclosure_test;

class BridgeTest : public EnclosureFixture {
 protected:
  // A filtered bridge of the machine, opened as the library opens it.
  plat::HANDLE openBridge(const std::string& instance) {
    machine.device(filteredBridge(instance, 1, 0)).write();
    bridges();  // the device host starts the bridge's stack
    return plat::CreateDeviceFileA(bridgePath(instance).c_str(), plat::GENERIC_READ, 0, plat::OPEN_EXISTING, 0);
  }
};

TEST_F(BridgeTest, BothBridgeKindsAreReadWithTheirImageSizes) {
  const std::string large = bridgeId(0xE110, 1), small = bridgeId(0xE112, 2);
  machine.device(filteredBridge(large, 5, 0)).device(filteredBridge(small, 9, 3)).write();
  storeImage(large, sampleIdentification(0x01040810u, 0x1111), false);
  storeImage(small, sampleIdentification(0x01040820u, 0x2222), true);

  ASSERT_EQ(enumerate(), 2);
  struct Expected {
    std::uint32_t name, serial, size, offset;
    std::int32_t bus, dev;
  } expected[] = {{0x01040810u, 0x1111, 256, 0, 5, 0}, {0x01040820u, 0x2222, 152, 104, 9, 3}};
  for (int i = 0; i < 2; ++i) {
    EncIdentData r;
    r.Name = "kept";
    ASSERT_EQ(getBridgeRecord(i, &r), 0);
    EXPECT_EQ(r.EncName, expected[i].name) << i;
    EXPECT_EQ(r.SerialNumber, expected[i].serial) << i;
    EXPECT_EQ(r.MaxNettoSize, expected[i].size) << i;
    EXPECT_EQ(r.PhysByteOffset, expected[i].offset) << i;
    EXPECT_EQ(r.BusNumber, expected[i].bus) << i;
    EXPECT_EQ(r.DevNumber, expected[i].dev) << i;
    EXPECT_EQ(r.UserData, "C0FFEE") << i;
    EXPECT_EQ(r.Name, "kept") << i;
    int size = 0;
    EXPECT_EQ(getBridgeUserDataSize(i, size), 0);
    EXPECT_EQ(size, 234);
  }
  int size = 0;
  EXPECT_EQ(getBridgeUserDataSize(2, size), 2);
  EncIdentData r;
  EXPECT_EQ(getBridgeRecord(-1, &r), 2);
}

TEST_F(BridgeTest, WrittenImageLandsBehindTheBaseWordAndReadsBack) {
  const std::string small = bridgeId(0xE112, 1);
  machine.device(filteredBridge(small, 3, 0)).write();
  storeImage(small, sampleIdentification(0x01040820u, 1), true);
  ASSERT_EQ(enumerate(), 1);

  EncIdentData changed;
  ASSERT_EQ(getBridgeRecord(0, &changed), 0);
  changed.SerialNumber = 0xCAFE;
  changed.UserData = std::string(234, '7');
  ASSERT_EQ(writeBridgeEEPROM(0, changed), 0);
  std::uint16_t eeprom[plat::kBridgeEepromWords];
  pcisim::BridgeFunction::readImage(small, eeprom);
  EXPECT_EQ(eeprom[51], 0xAAAA);  // below the base word: untouched
  EXPECT_EQ(eeprom[52 + 5], 0x0000);
  EXPECT_EQ(eeprom[52 + 6], 0xCAFE);

  ASSERT_EQ(enumerate(), 1);
  EncIdentData back;
  ASSERT_EQ(getBridgeRecord(0, &back), 0);
  EXPECT_EQ(back.SerialNumber, 0xCAFEu);
  EXPECT_EQ(back.UserData, changed.UserData);

  changed.UserData += "77";
  EXPECT_EQ(writeBridgeEEPROM(0, changed), 3);
  changed.UserData.clear();
  EXPECT_EQ(writeBridgeEEPROM(1, changed), 2);
}

TEST_F(BridgeTest, ABridgeThatCannotBeOpenedEndsTheList) {
  const std::string a = bridgeId(0xE110, 1), b = bridgeId(0xE110, 2), c = bridgeId(0xE110, 3);
  machine.device(filteredBridge(a, 1, 0)).device(filteredBridge(b, 2, 0)).device(filteredBridge(c, 3, 0)).write();
  bridges().refuseOpens(b, plat::ERROR_ACCESS_DENIED);
  EXPECT_EQ(enumerate(), 1);
  EXPECT_EQ(bridges().openFiles(), 1u);
}

TEST_F(BridgeTest, ABridgeWhoseEepromHangsIsNotListed) {
  const std::string a = bridgeId(0xE110, 1);
  machine.device(filteredBridge(a, 1, 0)).write();
  pcisim::BridgeFunction::Knobs stuck;
  stuck.busyStuck = true;
  bridges().function(a)->setKnobs(stuck);
  EXPECT_EQ(enumerate(), 0);
  EXPECT_EQ(bridges().openFiles(), 0u);
}

TEST_F(BridgeTest, AnUnreadImageIsListedWithTheCreationValues) {
  const std::string a = bridgeId(0xE110, 1);
  machine.device(filteredBridge(a, 4, 2)).write();  // no image file: all bits set
  ASSERT_EQ(enumerate(), 1);
  EncIdentData r;
  ASSERT_EQ(getBridgeRecord(0, &r), 0);
  EXPECT_EQ(r.EncName, kEncNameUnread);
  EXPECT_EQ(r.EncType, -1);
  EXPECT_EQ(r.BusNumber, 4);
  EXPECT_EQ(r.DevNumber, 2);
}

TEST_F(BridgeTest, EveryEnumerationRebuildsTheList) {
  const std::string a = bridgeId(0xE110, 1), b = bridgeId(0xE112, 2);
  machine.device(filteredBridge(a, 1, 0)).device(filteredBridge(b, 2, 0)).write();
  for (int run = 0; run < 3; ++run) {
    EXPECT_EQ(enumerate(), 2);
    EXPECT_EQ(bridgeListSize(), 2);
    EXPECT_EQ(bridges().openFiles(), 2u);
  }
  releaseBridgeList();
  EXPECT_EQ(bridges().openFiles(), 0u);
}

// The filter side of the requests, seen through the device I/O seam.
TEST_F(BridgeTest, FilterRefusesWritesBelowTheSmallBridgesBaseWord) {
  const std::string small = bridgeId(0xE112, 1);
  plat::HANDLE h = openBridge(small);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  // The base word is 52 from the attach; moved below it, every write is
  // refused.
  std::uint16_t word[2] = {60, 0x1234};
  plat::DWORD n = 0;
  std::uint8_t lowBase[8] = {2, 0, 0, 0, 0, 0};
  ASSERT_TRUE(plat::DeviceIoControl(h, plat::IOCTL_BRIDGE_SET_EEPROM_MODE, nullptr, 0, lowBase, 8, &n, nullptr));
  EXPECT_FALSE(plat::DeviceIoControl(h, plat::IOCTL_BRIDGE_WRITE_WORD, nullptr, 0, word, 4, &n, nullptr));
  std::uint8_t mode[8] = {7, 0, 0, 0, 52, 0};
  ASSERT_TRUE(plat::DeviceIoControl(h, plat::IOCTL_BRIDGE_SET_EEPROM_MODE, nullptr, 0, mode, 8, &n, nullptr));
  word[0] = 51;
  EXPECT_FALSE(plat::DeviceIoControl(h, plat::IOCTL_BRIDGE_WRITE_WORD, nullptr, 0, word, 4, &n, nullptr));
  word[0] = 60;
  EXPECT_TRUE(plat::DeviceIoControl(h, plat::IOCTL_BRIDGE_WRITE_WORD, nullptr, 0, word, 4, &n, nullptr));
  std::uint16_t read[2] = {60, 0};
  ASSERT_TRUE(plat::DeviceIoControl(h, plat::IOCTL_BRIDGE_READ_WORD, nullptr, 0, read, 4, &n, nullptr));
  EXPECT_EQ(read[1], 0x1234);
  std::uint32_t config = 0;
  ASSERT_TRUE(plat::DeviceIoControl(h, plat::IOCTL_BRIDGE_READ_CONFIG, nullptr, 0, &config, 4, &n, nullptr));
  // The last command, a read, has completed (bit 0 clear) in mode 2: an
  // unknown mode 7 becomes 2.
  EXPECT_EQ(config & 0x31, 0x20u);
  EXPECT_EQ(config >> 16, 0x1234u);
  EXPECT_FALSE(plat::DeviceIoControl(h, plat::bridgeFilterRequest(10), nullptr, 0, &config, 4, &n, nullptr));
  plat::CloseHandle(h);
}

// Each request needs its whole record in the caller's buffer: one byte
// less is refused before anything is read or written.
TEST_F(BridgeTest, FilterRefusesBuffersShorterThanTheRequestsRecord) {
  const std::string large = bridgeId(0xE110, 1);
  plat::HANDLE h = openBridge(large);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  const plat::DWORD sizes[] = {4, 4, 256, 4, 256, 4, 8, 264, 264, 8};
  for (plat::DWORD n = 0; n < 10; ++n) {
    std::vector<std::uint8_t> buffer(sizes[n] + 16, 0xA5);
    plat::DWORD returned = 0;
    EXPECT_FALSE(plat::DeviceIoControl(h, plat::bridgeFilterRequest(n), nullptr, 0, buffer.data(), sizes[n] - 1,
                                       &returned, nullptr))
        << n;
    EXPECT_EQ(plat::GetLastError(), plat::ERROR_INVALID_PARAMETER) << n;
    EXPECT_EQ(buffer, std::vector<std::uint8_t>(sizes[n] + 16, 0xA5)) << n;
  }
  plat::CloseHandle(h);
}

// On an E112 the words below 52 are the bridge's own: neither a raw write
// command nor a word request reaches them, nor a word past the EEPROM.
TEST_F(BridgeTest, SmallBridgesSetUpWordsAndWordsPastTheEepromAreRefused) {
  const std::string small = bridgeId(0xE112, 1);
  std::uint16_t before[plat::kBridgeEepromWords];
  pcisim::BridgeFunction::readImage(small, before);
  plat::HANDLE h = openBridge(small);
  ASSERT_NE(h, plat::INVALID_HANDLE_VALUE);
  plat::DWORD n = 0;
  std::uint8_t mode[8] = {2, 0, 0, 0, 52, 0};
  ASSERT_TRUE(plat::DeviceIoControl(h, plat::IOCTL_BRIDGE_SET_EEPROM_MODE, nullptr, 0, mode, 8, &n, nullptr));
  struct Case {
    plat::DWORD code;
    std::uint32_t first;
    bool accepted;
  };
  const auto writeCommand = [](std::uint32_t index) { return 0x20u | 0xBEEFu << 16 | index << 9 | 3; };
  const Case cases[] = {
      {plat::IOCTL_BRIDGE_WRITE_CONFIG, writeCommand(51), false},
      {plat::IOCTL_BRIDGE_WRITE_CONFIG, writeCommand(0), false},
      {plat::IOCTL_BRIDGE_WRITE_CONFIG, writeCommand(52), true},
      {plat::IOCTL_BRIDGE_WRITE_CONFIG, 0x20u | 10u << 9 | 1, true},  // a read of a low word
      {plat::IOCTL_BRIDGE_WRITE_WORD, 128u | 0x1234u << 16, false},
      {plat::IOCTL_BRIDGE_READ_WORD, 200u, false},
      {plat::IOCTL_BRIDGE_READ_WORD, 127u, true},
  };
  for (const Case& c : cases) {
    std::uint32_t buffer = c.first;
    EXPECT_EQ(plat::DeviceIoControl(h, c.code, nullptr, 0, &buffer, 4, &n, nullptr), c.accepted) << std::hex << c.first;
    // Let a started command finish before the next one.
    std::uint32_t config = 1;
    for (int i = 0; i < 1000 && (config & 1); ++i)
      plat::DeviceIoControl(h, plat::IOCTL_BRIDGE_READ_CONFIG, nullptr, 0, &config, 4, &n, nullptr);
  }
  plat::CloseHandle(h);
  std::uint16_t after[plat::kBridgeEepromWords];
  pcisim::BridgeFunction::readImage(small, after);
  for (std::uint32_t i = 0; i < 52; ++i) EXPECT_EQ(after[i], before[i]) << i;
  EXPECT_EQ(after[52], 0xBEEF);
}

TEST_F(BridgeTest, DriverVersionTextNamesTheDriverFile) {
  std::string text;
  ASSERT_EQ(checkBridgeFilterDriver(text), 0);
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?><Versions><ID0 Description=\"VELMARIS VEMA2 Driver\" "
                       "FileName=\"vema2.sys\" FilePath=\"",
                       0),
            0u);
  const std::filesystem::path driver = root() / "Windows" / "System32" / "drivers" / "vema2.sys";
  EXPECT_NE(text.find("FilePath=\"" + driver.string() + "\" Version=\"Unknown\"/></Versions>"), std::string::npos)
      << text;
  int length = -1;
  ASSERT_EQ(getBridgeFilterVersionTextLength(length), 0);
  EXPECT_EQ(length, static_cast<int>(text.size()));
  std::string buffer(text.size() + 1, '\0');
  EXPECT_EQ(getBridgeFilterVersionText(buffer.data(), length - 1), 1);
  EXPECT_EQ(getBridgeFilterVersionText(buffer.data(), length + 1), 0);
  EXPECT_EQ(std::string(buffer.c_str()), text);
}

// The version is read from the driver file's version information once it
// can be; until then every call tries again. (The version stays for the
// life of the process, so this is the one test that installs the file.)
TEST_F(BridgeTest, DriverVersionIsReadOnceTheDriverFileCarriesIt) {
  const std::filesystem::path drivers = root() / "Windows" / "System32" / "drivers";
  std::filesystem::create_directories(drivers);
  std::ofstream(drivers / "vema2.sys") << "driver";
  std::string text;
  ASSERT_EQ(checkBridgeFilterDriver(text), 0);
  EXPECT_NE(text.find("Version=\"Unknown\""), std::string::npos) << "no version information yet";

  std::ofstream(drivers / "vema2.sys.version") << "2.10.300.4\n";
  ASSERT_EQ(checkBridgeFilterDriver(text), 0);
  EXPECT_NE(text.find("Version=\"2.10.300.04\"/>"), std::string::npos) << text;
  std::filesystem::remove(drivers / "vema2.sys.version");
  ASSERT_EQ(checkBridgeFilterDriver(text), 0);
  EXPECT_NE(text.find("Version=\"2.10.300.04\"/>"), std::string::npos) << "kept once read";
}

// A process that exists and has not ended (a child nobody reaped yet
// has ended).
bool runs(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  if (!std::getline(stat, text)) return false;
  const std::size_t name = text.rfind(')');
  return name != std::string::npos && name + 2 < text.size() && text[name + 2] != 'Z';
}

class BridgeUpdaterTest : public korva_test::PlatRootFixture {
 protected:
  std::string script(const char* name, const std::string& body) {
    std::filesystem::path file = root() / name;
    std::ofstream(file) << "#!/bin/sh\n" << body << "\n";
    std::filesystem::permissions(file, std::filesystem::perms::owner_all);
    return file.string();
  }
};

TEST_F(BridgeUpdaterTest, ExitCodeMissingProgramAndHungUpdater) {
  const std::string marker = (root() / "args").string();
  EXPECT_EQ(startBridgeUpdater(script("ok.sh", "echo \"$@\" > '" + marker + "'; exit 5"), 5000), 5);
  std::ifstream args(marker);
  std::string line;
  std::getline(args, line);
  EXPECT_EQ(line, "--add");

  EXPECT_EQ(startBridgeUpdater((root() / "missing.exe").string(), 5000), -1);
  EXPECT_EQ(runBridgeUpdater(), -1) << "no updater next to the test program";

  // A hanging updater is ended after the wait of 300 ms, not waited for to
  // its end: the call comes back within half of the time it would hang.
  constexpr int kHangSeconds = 30;
  const std::string pidFile = (root() / "pid").string();
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(startBridgeUpdater(
                script("hang.sh", "echo $$ > '" + pidFile + "'; exec sleep " + std::to_string(kHangSeconds)), 300),
            kBridgeUpdaterHung);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(kHangSeconds) / 2);
  pid_t hung = 0;
  std::ifstream(pidFile) >> hung;
  ASSERT_GT(hung, 0);
  EXPECT_NE(::kill(hung, 0), 0) << "the updater still runs";

  // A hung updater that started a program of its own: both are ended.
  const std::string childFile = (root() / "child").string();
  EXPECT_EQ(startBridgeUpdater(script("hang_child.sh", "sleep 30 & echo $! > '" + childFile + "'; wait"), 300),
            kBridgeUpdaterHung);
  pid_t child = 0;
  std::ifstream(childFile) >> child;
  ASSERT_GT(child, 0);
  const auto ended = std::chrono::steady_clock::now() + std::chrono::seconds(2);
  while (runs(child) && std::chrono::steady_clock::now() < ended)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_FALSE(runs(child)) << "the updater's own program still runs";

  // The program carries no ".exe" here; the Windows name finds it.
  script("vm_bridge_updater", "exit 4");
  EXPECT_EQ(startBridgeUpdater((root() / "vm_bridge_updater.exe").string(), 5000), 4);
}

// The updater restarts the bridges it changes: it is started only for a
// present bridge that lacks the filter.
TEST_F(BridgeUpdaterTest, OnlyAPresentBridgeWithoutTheFilterNeedsTheUpdater) {
  const std::string e110 = "<device instance='PCI\\VEN_12D8&amp;DEV_E110&amp;REV_01\\3&amp;1'";
  const std::pair<std::string, bool> cases[] = {
      {"", false},
      {e110 + "/>", true},
      {e110 + " upperFilters=''/>", true},
      {e110 + " upperFilters='vmencdrvX,A'/>", true},
      {e110 + " upperFilters='A,VmEncDrv'/>", false},
      {e110 + " upperFilters='vmencdrv'/><device instance='PCI\\VEN_12D8&amp;DEV_E112\\3&amp;2' present='false'/>",
       false},
      {"<device instance='PCI\\VEN_12D8&amp;DEV_E112\\3&amp;2'/>", true},
      {"<device instance='PCI\\VEN_12D8&amp;DEV_E111\\3&amp;2'/><device instance='PCI\\VEN_1172&amp;DEV_0006\\4'/>",
       false},
  };
  std::filesystem::create_directories(root() / "machine");
  for (const auto& [devices, lacks] : cases) {
    std::ofstream(root() / "machine" / "devices.xml") << "<machine>" << devices << "</machine>";
    EXPECT_EQ(presentBridgeLacksFilter(), lacks) << devices;
  }
}

}  // namespace
