// The start and stop of the library as a host sees them: board counts,
// simulation modes, the exclusive-access lock file and a second process
// that wants the hardware.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "HostLibrary.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

namespace fs = std::filesystem;

const std::string kTwoBoards = simulatedBoards({"<KEY BaseModel='82000001'/>", "<KEY BaseModel='82000002'/>"});

// A simulation section with the given mode text and two boards.
std::string simulationWithMode(const std::string& modeElement) {
  return "<Simulation>" + modeElement +
         "<SimulatedBoards><ID0><KEY BaseModel='82000001'/></ID0><ID1><KEY BaseModel='82000002'/></ID1>"
         "</SimulatedBoards></Simulation>";
}

class LifeCycle : public HostTest {};

TEST_F(LifeCycle, ForcedSimulationReportsTheDescribedBoardsNegated) {
  writeConfiguration(simulatedBoards({"<KEY BaseModel='82000001'/>", "<KEY BaseModel='82000002'/>"}));
  Start s = start();
  EXPECT_EQ(s.boards, -2);
  EXPECT_EQ(api().DriverDeInit(), 0);
}

TEST_F(LifeCycle, ARepeatedStartReportsTheSameCountAgain) {
  writeConfiguration(kTwoBoards);
  ASSERT_TRUE(started(start()));
  for (int again = 0; again < 2; ++again) {
    Start s = start();
    EXPECT_EQ(s.result, 0) << "a repeated start does not prepare the boards again";
    EXPECT_EQ(s.boards, -2) << "simulated boards stay negative on a repeated start";
  }
  EXPECT_EQ(getText("system", "BoardCount").text, "2");
}

TEST_F(LifeCycle, TheSimulatedCountIsTheNegatedNumberOfDescribedBoards) {
  struct Case {
    std::initializer_list<std::string> keys;
    int32_t boards;
  };
  const Case cases[] = {
      {{"<KEY BaseModel='82000001'/>"}, -1},
      {{"<KEY BaseModel='82000001'/>", "<KEY BaseModel='82000001'/>", "<KEY BaseModel='82000002'/>"}, -3},
      {{}, 0},  // a simulated count of 0 reports 0
  };
  for (const Case& c : cases) {
    writeConfiguration(simulatedBoards(c.keys));
    Start s = start();
    EXPECT_TRUE(started(s)) << c.boards;
    EXPECT_EQ(s.boards, c.boards);
    stop();
  }
}

TEST_F(LifeCycle, TheSimulationModeOfTheDocumentDecidesWhetherBoardsAreSimulated) {
  // No hardware is present, so SIMMODE_NORMAL simulates after the empty
  // discovery; mode texts are compared without regard to case (Part
  // 1.120); a text that names no mode switches simulation off.
  struct Case {
    const char* modeElement;
    int32_t boards;
  } cases[] = {
      {"<SimulationMode>SIMMODE_FORCE</SimulationMode>", -2},
      {"<SimulationMode>simmode_force</SimulationMode>", -2},
      {"<SimulationMode>SIMMODE_NORMAL</SimulationMode>", -2},
      {"<SimulationMode>SIMMODE_OFF</SimulationMode>", 0},
      {"<SimulationMode>SIMULATE</SimulationMode>", 0},
      {"<Enabled>force</Enabled>", -2},
      {"<Enabled>false</Enabled>", 0},
      {"<Enabled>True</Enabled>", 0},
  };
  for (const auto& c : cases) {
    writeConfiguration(simulationWithMode(c.modeElement));
    Start s = start();
    EXPECT_TRUE(started(s)) << c.modeElement;
    EXPECT_EQ(s.boards, c.boards) << c.modeElement;
    stop();
  }
}

TEST_F(LifeCycle, SimulationOffWithoutBoardsStartsWithNoBoardsAndHoldsTheLock) {
  writeConfiguration(simulationWithMode("<SimulationMode>SIMMODE_OFF</SimulationMode>"));
  Start s = start();
  EXPECT_TRUE(started(s));
  EXPECT_EQ(s.boards, 0);
  EXPECT_EQ(getText("system", "BoardCount").text, "0");
  EXPECT_TRUE(fs::exists(lockFile()));
  stop();
  EXPECT_FALSE(fs::exists(lockFile()));
}

TEST_F(LifeCycle, DeInitWithoutAStartReturnsZero) {
  EXPECT_EQ(api().DriverDeInit(), 0);
  EXPECT_EQ(api().DriverDeInit(), 0);
}

TEST_F(LifeCycle, TheLockFileHoldsTheOwnersProcessIdAndGoesWithTheStop) {
  // Simulation after an empty discovery holds the lock like real boards.
  for (const char* mode : {"SIMMODE_OFF", "SIMMODE_NORMAL"}) {
    writeConfiguration(simulationWithMode(std::string("<SimulationMode>") + mode + "</SimulationMode>"));
    ASSERT_TRUE(started(start())) << mode;
    char expected[16];
    std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(::getpid()));
    EXPECT_EQ(readFile(lockFile()), expected) << mode;
    stop();
    EXPECT_FALSE(fs::exists(lockFile())) << mode;
  }
}

TEST_F(LifeCycle, ALeftoverLockFileIsTakenOver) {
  writeConfiguration(simulationWithMode("<SimulationMode>SIMMODE_OFF</SimulationMode>"));
  writeDataFile(lockFile().filename().string(), "     99999\nleft behind by an owner that ended\n");
  ASSERT_TRUE(started(start()));
  char expected[16];
  std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(::getpid()));
  EXPECT_EQ(readFile(lockFile()), expected);
}

TEST_F(LifeCycle, ForcedSimulationLeavesNoLockFile) {
  writeConfiguration(kTwoBoards);
  ASSERT_TRUE(started(start()));
  EXPECT_FALSE(fs::exists(lockFile()));
}

// ---- a second process ------------------------------------------------------

// What the child process saw: the result and count of its start, the
// result of its stop.
struct ChildReport {
  int exitStatus = -1;
  int result = -1;
  int32_t boards = 0;
  int stopResult = -1;
};

// Set in the second process: the file its report goes to. The program then
// runs that process's part in place of its tests.
constexpr const char* kChildReport = "KORVA_HOST_CHILD_REPORT";

// The second process: starts and stops the library and writes what it saw.
// The platform root is the parent test's.
int runAsChild(const char* report) {
  if (std::getenv("KORVA_HOST_CHILD_FORCE_BY_PROPERTY"))
    setText("driver/api/config/simulation", "mode", "SIMMODE_FORCE");
  Start s;
  s.result = api().DriverInit(&s.boards);
  const int stopResult = api().DriverDeInit();
  std::ofstream(report) << s.result << ' ' << s.boards << ' ' << stopResult << '\n';
  return 0;
}

class TwoProcesses : public LifeCycle {
 protected:
  // Runs this program again as the second process (runAsChild), in this
  // test's platform root.
  ChildReport runChild(std::vector<std::string> environment = {}) {
    fs::path reportFile = root() / "child-report.txt";
    fs::remove(reportFile);
    std::string reportEntry = kChildReport;
    reportEntry += '=';
    reportEntry += reportFile.string();
    environment.push_back(reportEntry);
    ChildReport report;
    report.exitStatus = runProcess(KORVA_HOST_TEST_BINARY, {}, environment);
    std::ifstream in(reportFile);
    in >> report.result >> report.boards >> report.stopResult;
    return report;
  }
  // The first process holds the hardware lock: no forced simulation.
  void holdTheLock() {
    writeConfiguration(loggerSection("LogCommand") +
                       simulationWithMode("<SimulationMode>SIMMODE_OFF</SimulationMode>"));
    ASSERT_TRUE(started(start()));
    ASSERT_TRUE(fs::exists(lockFile()));
  }
};

TEST_F(TwoProcesses, TheSecondIsRefusedWhileTheFirstHoldsTheLockAndSucceedsAfterItsStop) {
  holdTheLock();
  const std::string owner = readFile(lockFile());
  ChildReport refused = runChild();
  EXPECT_EQ(refused.exitStatus, 0);
  EXPECT_EQ(refused.result, ERR_HARDWARE_ALREADY_IN_USE);
  EXPECT_EQ(refused.boards, 0);
  EXPECT_EQ(refused.stopResult, 0);
  EXPECT_EQ(readFile(lockFile()), owner) << "the refused start leaves the owner's lock file alone";
  stop();
  EXPECT_FALSE(fs::exists(lockFile()));
  ChildReport second = runChild();
  EXPECT_EQ(second.result, 0);
  EXPECT_EQ(second.boards, 0);
  EXPECT_FALSE(fs::exists(lockFile())) << "the second process released the lock at its stop";
}

TEST_F(TwoProcesses, ARefusedStartLeavesTheOwnersLogsAlone) {
  // The lock comes before the logs start, so a refused second process
  // writes nothing into the log files it shares with the owner (with
  // "overwrite" it would even empty them).
  holdTheLock();
  ChildReport refused = runChild();
  ASSERT_EQ(refused.result, ERR_HARDWARE_ALREADY_IN_USE);
  stop();
  const std::string log = commandLog();
  EXPECT_TRUE(linesWith(log, "ERR_HARDWARE_ALREADY_IN_USE").empty()) << log;
  // The owner's start and stop only.
  EXPECT_EQ(linesWith(log, "VeMaDriverInit, BoardId00").size(), 1u) << log;
  EXPECT_EQ(linesWith(log, "VeMaDriverDeInit, BoardId00, ERR_NONE (0)").size(), 1u) << log;
}

TEST_F(TwoProcesses, ForcedSimulationByTheDocumentTakesNoLockSoASecondProcessStarts) {
  // The document's SIMMODE_FORCE keeps the start away from the lock file,
  // although the start takes the lock before it applies the document.
  holdTheLock();
  const std::string owner = readFile(lockFile());
  // The document is read again at every fresh start: the second process
  // finds forced simulation there.
  writeConfiguration(kTwoBoards);
  ChildReport forced = runChild();
  EXPECT_EQ(forced.exitStatus, 0);
  EXPECT_EQ(forced.result, startAnswer(forced.boards));
  EXPECT_EQ(forced.boards, -2);
  EXPECT_EQ(forced.stopResult, 0);
  EXPECT_EQ(readFile(lockFile()), owner) << "the forced start did not touch the owner's lock file";
}

TEST_F(TwoProcesses, ForcedSimulationByAPropertyBeforeTheStartTakesNoLock) {
  holdTheLock();
  writeConfiguration(kTwoBoards);
  ChildReport forced = runChild({"KORVA_HOST_CHILD_FORCE_BY_PROPERTY=1"});
  EXPECT_EQ(forced.result, startAnswer(forced.boards));
  EXPECT_EQ(forced.boards, -2);
}

}  // namespace
}  // namespace korva_host

int main(int argc, char** argv) {
  if (const char* report = std::getenv(korva_host::kChildReport)) return korva_host::runAsChild(report);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
