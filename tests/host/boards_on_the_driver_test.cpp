// Boards found through the board driver: without simulation the library
// counts and names the PCI functions of the machine description that the
// device host started, as the same entries are named in simulation.
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "driver_machine.h"
#include "sim_support.h"
#include "standard_error.h"

namespace korva_host {
namespace {

class BoardsOnTheDriver : public HostTest {
 protected:
  void writeMachine() {
    writeDriverMachine(
        root(), twoLegacy4130Lvs() + driverDevice("PCI\\VEN_1172&DEV_0DE5&SUBSYS_00000000&REV_01\\4&1&0&20", "", 4));
  }
  // The names the library gives the boards it counted.
  std::vector<std::string> names(int32_t count) {
    std::vector<std::string> found;
    for (int32_t b = 0; b < count; ++b) found.push_back(getText("BoardId" + std::to_string(b), "boardname").text);
    return found;
  }
};

TEST_F(BoardsOnTheDriver, TwoLegacyFunctionsAreTheBoardsTheirEntriesGiveInSimulation) {
  writeConfiguration(simulatedBoards({kSlot2Entry, kSlot3Entry}));
  Start simulated = start();
  ASSERT_EQ(simulated.result, 0);
  ASSERT_EQ(simulated.boards, -2);  // a forced simulation counts its boards negative
  const std::vector<std::string> expected = names(2);
  stop();
  ASSERT_EQ(expected.size(), 2u);
  ASSERT_FALSE(expected[0].empty());

  writeMachine();
  writeConfiguration(kBoardsOnTheDriver);
  Start s = start();
  EXPECT_EQ(s.result, 0);
  // The third function is no board the driver starts.
  EXPECT_EQ(s.boards, 2);
  // Identified from the EEPROMs behind the driver's I2C master, as the
  // simulation identifies the entries.
  EXPECT_EQ(names(2), expected);
}

// Opened through the driver, a board's identity registers are the ones its
// entry has in simulation, and the driver names its version.
TEST_F(BoardsOnTheDriver, AnOpenedBoardShowsTheRegistersOfItsEntryAndTheDriversVersion) {
  static constexpr uint32_t kIdentity[] = {0x00, 0x04, 0x0C};
  const auto registers = [] {
    std::vector<std::vector<int32_t>> all;
    for (int board = 0; board < 2; ++board) {
      EXPECT_EQ(api().SetParam_i32(board, CMD_OPEN_BOARD, 0), ERR_NONE) << "board " << board;
      std::vector<int32_t> values;
      for (uint32_t offset : kIdentity) {
        int32_t value = 0;
        EXPECT_EQ(api().GetParam_i32(board, bar1Register(offset), &value), ERR_NONE) << board << " " << offset;
        values.push_back(value);
      }
      all.push_back(values);
    }
    return all;
  };
  writeConfiguration(simulatedBoards({kSlot2Entry, kSlot3Entry}));
  ASSERT_EQ(start().result, 0);
  const std::vector<std::vector<int32_t>> expected = registers();
  stop();

  writeMachine();
  writeConfiguration(kBoardsOnTheDriver);
  ASSERT_EQ(start().boards, 2);
  EXPECT_EQ(registers(), expected);
  const TextAnswer version = getText("driver/sys", "version");
  EXPECT_EQ(version.result, 0);
  EXPECT_EQ(version.text, "8.3.1.11034");
}

// A board whose base EEPROM is erased: the library describes it by its safe
// default and names it as being in error, with no backup to restore from
// (the explorer offers the automatic restore from these); its board name
// item stays the display name. The other board is described as before.
TEST_F(BoardsOnTheDriver, ABoardWithAnErasedEEPromIsDescribedAsInError) {
  writeMachine();
  const std::filesystem::path chips = root() / "hw" / kLegacyFunctionA;
  std::filesystem::create_directories(chips);
  std::ofstream(chips / "eeprom.bin", std::ios::binary) << std::string(2 * 0x8000, '\xFF');
  writeConfiguration(kBoardsOnTheDriver);
  const Start s = start();
  EXPECT_EQ(s.result, 0);
  ASSERT_EQ(s.boards, 2);
  const struct {
    int board;
    const char* path;
    const char* text;
  } cases[] = {
      {0, "BoardInfo/E2PromStatus/BaseE2Prom/Status", "ERROR"},
      {0, "BoardInfo/E2PromStatus/BaseE2Prom/HeaderStatus", "OK"},
      {0, "BoardInfo/E2PromStatus/BaseE2Prom/AutoBackupFile", "ERROR_BASEEEPROM_NO_BACKUP_FILE"},
      {0, "BoardInfo/E2PromStatus/ConE2Prom/Status", "NA"},
      {1, "BoardInfo/BoardName", "KORVA-4130-LV"},
      {1, "BoardInfo/E2PromStatus/BaseE2Prom/Status", "OK"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(getXml("BoardId" + std::to_string(c.board) + "/BoardProperties", c.path).text, c.text)
        << c.board << " " << c.path;
  const std::string name = getText("BoardId0", "boardname").text;
  EXPECT_EQ(name.find('['), std::string::npos) << name;
  EXPECT_EQ(getXml("BoardId0/BoardProperties", "BoardInfo/BoardName").text, "[E2PROM-ERROR]" + name);
}

// A description that is no machine: no boards, and one line that names
// the file and what is wrong with it.
TEST_F(BoardsOnTheDriver, ADescriptionThatDoesNotServeIsNamedWithItsFault) {
  // What stands at the description's path: a file with the text, or a
  // folder or a named pipe of that name (which no writer ever opens).
  enum class Made { File, Folder, Pipe };
  const struct {
    const char* text;
    const char* fault;
    Made made = Made::File;
  } cases[] = {
      {"<machine><device instance='PCI\\VEN_1172&amp;DEV_0006\\4&amp;1' service='korva'>", "at offset"},
      {"<machin><device instance='x'/></machin>", "no <machine> element"},
      {"<machine><device instance='PCI\\VEN_1172&amp;DEV_0006&amp;SUBSYS_00000000&amp;REV_01\\4&amp;1&amp;0&amp;10' "
       "bus='three' service='korva'/></machine>",
       "bus 'three' does not read"},
      {"<machine><service name='vmencdrv'/></machine>", "a service needs a name and a driver"},
      {"", "the file is empty"},
      {"(a folder)", "a folder, not a file", Made::Folder},
      {"(a named pipe)", "a named pipe, not a file", Made::Pipe},
  };
  writeConfiguration(kBoardsOnTheDriver);
  const std::filesystem::path description = root() / "machine" / "devices.xml";
  for (const auto& c : cases) {
    const std::string text = c.text;
    std::filesystem::remove_all(description);
    std::filesystem::create_directories(description.parent_path());
    if (c.made == Made::File)
      std::ofstream(description) << c.text;
    else if (c.made == Made::Folder)
      std::filesystem::create_directories(description);
    else
      ASSERT_EQ(::mkfifo(description.c_str(), 0600), 0);
    Start s{};
    const std::string lines = standardErrorOf(root() / "stderr.txt", [&] { s = start(); });
    stop();
    EXPECT_EQ(s.boards, 0) << text;
    const std::vector<std::string> named = linesWith(lines, description.string());
    ASSERT_EQ(named.size(), 1u) << text << "\n" << lines;
    EXPECT_NE(named[0].find(c.fault), std::string::npos) << named[0];
  }
}

// The start logs, at the developer level, the settle waits its boards'
// bring-up asked for: simulated boards whose settle times are skipped ask
// for none; boards on the driver keep theirs whatever the configuration
// says (at least each board's 75 ms control-register settle), and they pass
// within the start's own time.
TEST_F(BoardsOnTheDriver, TheStartLogsTheSettleWaitsOfItsBoards) {
  constexpr char kLine[] = "DriverInit() settle waits of the boards: ";
  // The milliseconds the start numbered `start` logged.
  const auto settleMs = [&](std::size_t start) {
    const std::vector<std::string> lines = linesWith(developerLog(), kLine);
    EXPECT_EQ(lines.size(), start) << developerLog();
    if (lines.size() != start) return -1.0;
    const std::string& line = lines.back();
    return std::atof(line.c_str() + line.find(kLine) + std::strlen(kLine));
  };
  const std::string logger = loggerSection("LogDeveloperDebug");
  writeConfiguration(simulatedBoards({kSlot2Entry, kSlot3Entry}) + logger);
  ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
  ASSERT_EQ(start().boards, -2);
  stop();
  EXPECT_EQ(settleMs(1), 0.0);

  writeMachine();
  writeConfiguration(kBoardsOnTheDriver + logger);
  ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
  const auto begin = std::chrono::steady_clock::now();
  ASSERT_EQ(start().boards, 2);
  const double startMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - begin).count();
  stop();
  const double settle = settleMs(2);
  EXPECT_GE(settle, 2 * 75.0);
  EXPECT_LE(settle, startMs);
}

}  // namespace
}  // namespace korva_host
