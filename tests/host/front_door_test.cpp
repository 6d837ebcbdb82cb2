// The front door as a host meets it at the edges: log files that cannot be
// opened, an unreadable configuration document, value buffers smaller than
// their stated capacity, names and sizes the settings refuse, and the
// addresses and "Call" records of the developer log.
#include <sched.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "HostLibrary.h"
#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

const std::string kFrontDoorNoBoards = "<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>";

// "0x" and sixteen upper-case hexadecimal digits, as the logs show addresses.
std::string frontDoorAddress(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "0x%016" PRIXPTR, reinterpret_cast<std::uintptr_t>(p));
  return text;
}

class FrontDoor : public HostTest {};

// ---- log files --------------------------------------------------------------

TEST_F(FrontDoor, ALogFileThatCannotBeOpenedLeavesTheStartAndTheOtherLogRunning) {
  writeConfiguration(loggerSection("LogCommand") + kFrontDoorNoBoards);
  std::filesystem::create_directories(logFolder() / "VeMaKorva.log");  // a folder where the file belongs
  testing::internal::CaptureStderr();
  const Start first = start();
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_EQ(first.result, 0);
  EXPECT_NE(err.find("spdlog err: "), std::string::npos) << err;
  getText("driver/api", "LogType");
  stop();
  EXPECT_FALSE(linesWith(developerLog(), "DriverInit() Start").empty()) << developerLog();

  // The next start tries the file again.
  std::filesystem::remove(logFolder() / "VeMaKorva.log");
  EXPECT_EQ(start().result, 0);
  getText("driver/api", "LogType");
  stop();
  EXPECT_EQ(linesWith(commandLog(), "driver/api, LogType, normal, ERR_NONE (0)").size(), 1u) << commandLog();
}

TEST_F(FrontDoor, TheWarningAboutAnUnreadableConfigurationStaysInTheLogOfThatStart) {
  // Not XML: the start runs on the built-in text, whose "Overwrite" empties
  // the developer log while its settings are applied.
  writeDataFile("vmpxi_api_config.xml", "<vmpxi_api_config><Configuration>");
  ASSERT_TRUE(started(start()));
  stop();
  const std::string path = (dataFolder() / "vmpxi_api_config.xml").string();
  EXPECT_EQ(linesWith(developerLog(), path + " is no readable configuration document").size(), 1u) << developerLog();
}

TEST_F(FrontDoor, LogFileNamesWithControlCharactersAreRefused) {
  writeConfiguration(loggerSection("LogCommand") + kFrontDoorNoBoards);
  ASSERT_TRUE(started(start()));
  const std::string before = getText("driver/api", "LogFileLocation").text;
  for (const char* name : {"dev\nforged.log", "dev\x1b[2J.log", "sub\tdir/dev.log", "dev\x7f.log"}) {
    EXPECT_EQ(setText("driver/api", "LogFileLocation", name), ERR_PARAM_INVALID) << name;
    EXPECT_EQ(setText("driver/api", "CmdLogFileLocation", name), ERR_PARAM_INVALID) << name;
  }
  EXPECT_EQ(getText("driver/api", "LogFileLocation").text, before);
  EXPECT_EQ(setText("driver/api", "LogFileLocation", "renamed_dev.log"), 0);
  stop();
  EXPECT_TRUE(std::filesystem::exists(logFolder() / "renamed_dev.log"));
}

// ---- settings ----------------------------------------------------------------

TEST_F(FrontDoor, AWorkerPoolSizeBeyondTheBoundIsRefused) {
  writeConfiguration(loggerSection("LogOff") + kFrontDoorNoBoards);
  ASSERT_TRUE(started(start()));
  const std::string thread = "driver/api/config/thread";
  ASSERT_EQ(setText(thread, "poolsize", "2"), 0);
  for (const char* size : {"257", "3000", "+3000", "2147483647"})
    EXPECT_EQ(setText(thread, "poolsize", size), ERR_PARAM_INVALID) << size;
  EXPECT_EQ(getText(thread, "poolsize").text, "2");
  EXPECT_EQ(setText(thread, "poolsize", "256"), 0);
  ASSERT_EQ(setText(thread, "enabled", "true"), 0);
  int32_t boards = -1;
  EXPECT_EQ(api().DriverInit(&boards), 0);  // a repeated start sizes the pool
}

// The threads of this process named like the driver's worker pool's
// ("uniThreadPool<address>-<n>", cut to 15 bytes by the kernel).
std::size_t frontDoorPoolThreads() {
  std::size_t count = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("uniThreadPool", 0) == 0) ++count;
  }
  return count;
}

// The calling thread's processors for the scope: the first `count` of
// those it had, which the library's threads it starts inherit, as under
// taskset.
class FrontDoorAffinity {
 public:
  explicit FrontDoorAffinity(std::size_t count) {
    CPU_ZERO(&original_);
    if (::sched_getaffinity(0, sizeof original_, &original_) != 0) return;
    cpu_set_t restricted;
    CPU_ZERO(&restricted);
    std::size_t taken = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && taken < count; ++cpu)
      if (CPU_ISSET(cpu, &original_)) CPU_SET(cpu, &restricted), ++taken;
    restricted_ = taken == count && ::sched_setaffinity(0, sizeof restricted, &restricted) == 0;
  }
  ~FrontDoorAffinity() {
    if (restricted_) ::sched_setaffinity(0, sizeof original_, &original_);
  }
  bool restricted() const { return restricted_; }

 private:
  cpu_set_t original_;
  bool restricted_ = false;
};

// The logical processors the machine has online, counted from the
// kernel's list of them ("0-14", "0,2-5"); 0 when it cannot be read.
std::size_t frontDoorOnlineProcessors() {
  std::ifstream in("/sys/devices/system/cpu/online");
  std::string list;
  if (!std::getline(in, list)) return 0;
  std::size_t count = 0;
  std::istringstream ranges(list);
  for (std::string range; std::getline(ranges, range, ',');) {
    unsigned first = 0, last = 0;
    const int read = std::sscanf(range.c_str(), "%u-%u", &first, &last);
    if (read == 1) last = first;
    if (read < 1 || last < first) return 0;
    count += last - first + 1;
  }
  return count;
}

// The pool's work (the boards' start, the open, close and reset of all
// boards) mostly waits on the boards' buses and settle times, which needs
// no processor: on one or two allowed processors the pool still has a
// worker per logical processor of the machine, and a start of more boards
// than processors on the pool brings every board up.
TEST_F(FrontDoor, TheWorkerPoolKeepsItsSizeOnTheProcessorsTheProcessMayRunOn) {
  const std::size_t online = frontDoorOnlineProcessors();
  ASSERT_GT(online, 0u);
  const std::string thread = "driver/api/config/thread";
  for (const std::size_t processors : {1u, 2u}) {
    SCOPED_TRACE(processors);
    const FrontDoorAffinity affinity(processors);
    if (!affinity.restricted()) {
      if (processors == 1) GTEST_SKIP() << "the thread's processors cannot be restricted here";
      continue;
    }
    writeConfiguration(loggerSection("LogOff") + kFrontDoorNoBoards);
    ASSERT_TRUE(started(start()));
    EXPECT_EQ(getText(thread, "poolsize").text, std::to_string(online));
    ASSERT_EQ(setText(thread, "enabled", "true"), 0);
    int32_t boards = -1;
    ASSERT_EQ(api().DriverInit(&boards), 0);  // the repeated start starts the pool
    // Each worker names itself once it runs.
    const auto patience = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (frontDoorPoolThreads() < online && std::chrono::steady_clock::now() < patience)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    EXPECT_EQ(frontDoorPoolThreads(), online);
    stop();
    EXPECT_EQ(frontDoorPoolThreads(), 0u);

    // The next step: a start on the pool of three boards, more than the
    // process has processors, without the emulated waits.
    const auto board = [](int slot) {
      return "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
             "<EncNumber>0</EncNumber><SlotNumber>" +
             std::to_string(slot) + "</SlotNumber>";
    };
    writeConfiguration(loggerSection("LogOff") + simulatedBoards({board(2), board(3), board(4)},
                                                                 simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    ASSERT_EQ(setText(thread, "enabled", "true"), 0);
    ASSERT_EQ(setText("driver/api/config/sleeps", "skip", "true"), 0);
    ASSERT_EQ(setText("driver/api/config/i2c_sim", "limit_speed", "false"), 0);
    const Start pooled = start();
    EXPECT_EQ(pooled.result, 0);
    EXPECT_EQ(pooled.boards, -3);
    stop();
  }
}

// ---- value buffers -------------------------------------------------------------

TEST_F(FrontDoor, AnXmlGetReadsNothingOfTheCallersBufferWhateverItsStatedCapacity) {
  writeConfiguration(loggerSection("LogCommand") + kFrontDoorNoBoards);
  ASSERT_TRUE(started(start()));
  char target[] = "BoardId0/BaseEEPROM";
  char item[] = "BoardInfo/SerialNumber";
  char value[4] = "old";
  // The capacity says 1 MiB; the buffer has four bytes.
  const int result = api().GetParamXML_str(target, item, value, 1u << 20);
  EXPECT_NE(result, ERROR_BUFFER_TOO_SMALL);
  EXPECT_STREQ(value, "");
  stop();
  EXPECT_EQ(linesWith(commandLog(), "Get_XMLstr, BoardId0/BaseEEPROM, BoardInfo/SerialNumber, , ").size(), 1u)
      << commandLog();
}

// ---- the developer log's records of an export -------------------------------------

TEST_F(FrontDoor, TheNumericGetShowsItsValuePointerAsAnAddressItemInTheCallRecord) {
  writeConfiguration(loggerSection("LogDeveloperDebug") + kFrontDoorNoBoards);
  ASSERT_TRUE(started(start()));
  int32_t value = 0;
  api().GetParam_i32(0, CMD_OPEN_BOARD, &value);
  stop();
  // The scope (level 3) keeps its entry text back at LogDeveloperDebug; the
  // "Call" record carries it.
  const std::string call =
      "Entering VeMaGetParam_i32( int nBoardNo = 0, CMD_OPEN_BOARD,  int* pVal = " + frontDoorAddress(&value) +
      ",,) : Call";
  EXPECT_EQ(linesWith(developerLog(), call).size(), 1u) << developerLog();
  EXPECT_EQ(linesWith(developerLog(), "... exiting VeMaGetParam_i32.").size(), 1u);
}

TEST_F(FrontDoor, TheLengthOfAGetShowsItsAddressWithSixteenDigits) {
  writeConfiguration(loggerSection("LogCommand") + kFrontDoorNoBoards);
  ASSERT_TRUE(started(start()));
  int32_t length = -1;
  ASSERT_EQ(api().GetParamStruct_strLEN("driver/api", "LogType", &length), 0);
  stop();
  const std::string item = " int* Len = " + std::to_string(length) + " (" + frontDoorAddress(&length) + "),";
  EXPECT_EQ(linesWith(developerLog(), item).size(), 1u) << developerLog();
  EXPECT_TRUE(linesWith(developerLog(), "0x0x").empty());
}

}  // namespace
}  // namespace korva_host
