// Enclosures identified through the bridge filter driver, end to end: a
// machine whose E110 bridge lacks the filter (its service installed) with a
// legacy board behind it. The library's start runs the bridge filter
// updater, which relaunches itself elevated and adds the filter; the
// bridge's stack restarts with vema2 and the enclosure reads its name from
// the bridge's EEPROM image, while the board stays found.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "driver_machine.h"
#include "sim_support.h"
#include "standard_error.h"

namespace korva_host {
namespace {

constexpr char kBridge[] = "PCI\\VEN_12D8&DEV_E110&SUBSYS_00000000&REV_01\\3&1&0&8";

// The image file the simulated bridge keeps its EEPROM words in.
std::filesystem::path imageFile(const std::filesystem::path& root, const std::string& instance) {
  std::string name;
  for (char c : instance) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return root / "machine" / "bridges" / (name + ".eeprom");
}

// CRC-16/MODBUS over the low bytes of the words, as the image's checksum
// is defined; computed here bit by bit, apart from the library's table.
std::uint16_t checksum(const std::uint16_t* words, std::size_t count) {
  std::uint16_t crc = 0xFFFF;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= words[i] & 0xFF;
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1) ? static_cast<std::uint16_t>(crc >> 1 ^ 0xA001) : crc >> 1;
  }
  return crc;
}

// A 256-byte identification image of type 0 (options in words 3 and 4,
// serial number from word 5, user data length in words 7 and 8), EncName
// 0x1A2B3C40, serial number 12, no user data.
void seedImage(const std::filesystem::path& root) {
  std::uint16_t words[128] = {};
  words[1] = 0x1A2B;
  words[2] = 0x3C40;  // EncName bits 15..4, EncType 0
  words[6] = 12;
  words[127] = checksum(words, 127);
  const std::filesystem::path file = imageFile(root, kBridge);
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary);
  for (std::uint16_t w : words) out.put(static_cast<char>(w & 0xFF)).put(static_cast<char>(w >> 8));
}

std::string bridgeDevice() {
  std::string escaped;
  for (char c : std::string(kBridge)) escaped.append(c == '&' ? "&amp;" : std::string(1, c));
  return "<device instance='" + escaped + "' bus='2' address='0' secondary_bus='3'/>";
}

class EnclosuresOnTheDriver : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    seedImage(root());
    writeDriverMachine(root(), "<service name='vmencdrv' driver='vema2' installed='true'/>" + bridgeDevice() +
                                   driverDevice(kLegacyFunctionA, kSlot2Entry, 2));
    writeConfiguration(kBoardsOnTheDriver);
  }
  std::string description() const { return readFile(root() / "machine" / "devices.xml"); }
  std::string journal() const { return readFile(root() / "records" / "journal.jsonl"); }
};

TEST_F(EnclosuresOnTheDriver, TheUpdaterAddsTheFilterAndTheEnclosureReadsItsImage) {
  Start s{};
  const std::string output = standardOutputOf(root() / "stdout.txt", [&] { s = start(); });
  ASSERT_EQ(s.result, 0);
  EXPECT_EQ(s.boards, 1);
  // The updater's lines are the library's, not the host program's.
  EXPECT_EQ(output.find("Driver install omitted"), std::string::npos) << output;

  // The updater ran elevated and restarted the bridge with the filter.
  EXPECT_NE(description().find("upperFilters=\"vmencdrv\""), std::string::npos) << description();
  const std::string calls = journal();
  EXPECT_NE(calls.find("\"verb\":\"runas\""), std::string::npos) << calls;
  EXPECT_NE(calls.find("\"call\":\"SetupDiChangeState\""), std::string::npos) << calls;

  const TextAnswer count = getText("system", "EnclosureCount");
  EXPECT_EQ(count.result, 0);
  EXPECT_EQ(count.text, "1");
  const TextAnswer name = getText("EnclosureId0", "EncName");
  EXPECT_EQ(name.result, 0);
  EXPECT_EQ(name.text, "1A2B3C40");
  // The board found before the bridge restarted is still served.
  EXPECT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
}

// With the filter already in place the updater is not started at all.
TEST_F(EnclosuresOnTheDriver, AFilteredBridgeStartsNoUpdater) {
  writeDriverMachine(root(), "<service name='vmencdrv' driver='vema2' installed='true'/>" +
                                 bridgeDevice().insert(bridgeDevice().size() - 2, " upperFilters='vmencdrv'") +
                                 driverDevice(kLegacyFunctionA, kSlot2Entry, 2));
  ASSERT_EQ(start().result, 0);
  EXPECT_EQ(journal().find("ShellExecuteExA"), std::string::npos) << journal();
  EXPECT_EQ(getText("EnclosureId0", "EncName").text, "1A2B3C40");
}

// A VEMA3 enclosure controller forbids adding the filter: the updater's
// error reaches the library's log, and so does the warning that a bridge
// still lacks the filter, with the updater's exit code.
TEST_F(EnclosuresOnTheDriver, AFilterStillMissingAfterTheUpdaterIsWarnedWithItsExitCode) {
  writeDriverMachine(root(), "<service name='vmencdrv' driver='vema2' installed='true'/>" + bridgeDevice() +
                                 "<device instance='PCI\\VEN_1172&amp;DEV_0DE6\\5&amp;1'/>" +
                                 driverDevice(kLegacyFunctionA, kSlot2Entry, 2));
  writeConfiguration(std::string(kBoardsOnTheDriver) + loggerSection("LogDeveloperDebug"));
  Start s{};
  const std::string output = standardOutputOf(root() / "stdout.txt", [&] { s = start(); });
  ASSERT_EQ(s.result, 0);
  EXPECT_EQ(s.boards, 1);
  stop();
  EXPECT_EQ(output.find("VEMA3"), std::string::npos) << output;
  const std::string log = developerLog();
  EXPECT_EQ(linesWith(log, "Bridge filter updater: ERROR      :--add not possible for VEMA3 enclosures.").size(), 1u)
      << log;
  EXPECT_EQ(linesWith(log, "ended with exit code 1; a present bridge still lacks the filter vmencdrv").size(), 1u)
      << log;
  EXPECT_EQ(description().find("upperFilters"), std::string::npos);
}

}  // namespace
}  // namespace korva_host
