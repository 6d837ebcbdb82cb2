// Start and stop of the driver: repeated starts, the exclusive lock between
// processes, forced simulation, and starts that fail part-way.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ApiLogSettings.h"
#include "CommandCodes.h"
#include "KorvaConfig.h"
#include "KorvaDriverModel.h"
#include "MachineBuilder.h"
#include "korva_core/DriverState.h"
#include "korva_core/Seams.h"
#include "korva_core/Wiring.h"
#include "korva_main/KorvaMain.h"
#include "korva_main/Wiring.h"
#include "korva_test/plat_root.h"
#include "plat/root.h"
#include "vmpxi_api.h"

namespace {
namespace fs = std::filesystem;

// Set in the second process of a life-cycle test: the program runs that
// process's part (runAsChild) in place of its tests.
constexpr const char* kChildRole = "KORVA_LIFECYCLE_CHILD";

// The second process: starts the driver and tells the result by its exit
// code (0 started, 1 refused as in use, 2 any other failure). It leaves at
// once, past the static destructors, as a host that ends would.
[[noreturn]] void runAsChild() {
  // The library's own wiring, which the tests' environment installs.
  korva_core::setLibraryWiring(&korva_driver::wireLibrary);
  int32_t count = 0;
  const int rc = VeMaDriverInit(&count);
  if (rc == 0) VeMaDriverDeInit();
  std::fflush(nullptr);
  _exit(rc == 0 ? 0 : rc == ERR_HARDWARE_ALREADY_IN_USE ? 1 : 2);
}

class LifeCycleTest : public korva_test::PlatRootFixture {
 protected:
  // A machine without boards unless a test adds them, served by the board
  // driver model.
  void SetUp() override {
    korva_test::PlatRootFixture::SetUp();
    driver = korva_test::KorvaDriverModel::install();
  }
  void TearDown() override {
    VeMaDriverDeInit();
    korva_test::KorvaDriverModel::uninstall();
    korva_test::PlatRootFixture::TearDown();
  }
  // `count` boards of the board driver.
  void makeBoards(int count) {
    korva_test::MachineBuilder machine;
    machine.withBoardClass();
    for (int i = 0; i < count; ++i) {
      const std::string instance = "PCI\\VEN_1172&DEV_0DE4\\" + std::to_string(i + 1);
      machine.board(instance, 3 + i, 0);
      driver->addBoard(instance);
    }
    machine.write();
  }
  // `count` simulated boards, described in the settings.
  static void describeSimulatedBoards(int count) {
    std::string text = "<SimulatedBoards>";
    for (int i = 0; i < count; ++i)
      text += "<ID" + std::to_string(i) + "><KEY BaseModel='8200000" + std::to_string(i + 1) + "'/></ID" +
              std::to_string(i) + ">";
    KorvaConfig::getInstance().setValue("simulation/simulatedboards", text + "</SimulatedBoards>");
  }
  std::shared_ptr<korva_test::KorvaDriverModel> driver;
  fs::path lockFile() const {
    return root() / "PublicDocuments" / "Velmaris" / "Korva" / "_VelmarisKorvaAPI.lock_file";
  }
  // Runs this test program again as a separate process (a fork would share
  // the parent's driver state and lock) in the given child role, with the
  // parent's platform root; returns the result of the child's
  // VeMaDriverInit (runAsChild).
  static int startInChild(const char* role) {
    pid_t child = fork();
    if (child == 0) {
      ::setenv(kChildRole, role, 1);
      ::execl("/proc/self/exe", "life_cycle_child", nullptr);
      _exit(127);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
};

TEST_F(LifeCycleTest, StartStopAnyNumberOfTimes) {
  for (int round = 0; round < 3; ++round) {
    int32_t count = 99;
    ASSERT_EQ(VeMaDriverInit(&count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(KorvaMain::exists());
    EXPECT_TRUE(fs::exists(lockFile()));
    // A repeated start reports the stored count without starting again.
    int32_t again = 99;
    EXPECT_EQ(VeMaDriverInit(&again), 0);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(VeMaDriverDeInit(), 0);
    EXPECT_FALSE(KorvaMain::exists());
    EXPECT_FALSE(fs::exists(lockFile()));
  }
  EXPECT_EQ(VeMaDriverDeInit(), 0);  // without a start
}

TEST_F(LifeCycleTest, TheLockFileHoldsTheOwnersProcessId) {
  int32_t count = 0;
  ASSERT_EQ(VeMaDriverInit(&count), 0);
  std::ifstream in(lockFile());
  std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  char expected[16];
  std::snprintf(expected, sizeof expected, "%10d\n", static_cast<int>(getpid()));
  EXPECT_EQ(content, expected);
}

TEST_F(LifeCycleTest, ASecondProcessIsRefusedUntilTheFirstStops) {
  int32_t count = 0;
  ASSERT_EQ(VeMaDriverInit(&count), 0);
  std::string before;
  {
    std::ifstream in(lockFile());
    std::getline(in, before);
  }
  EXPECT_EQ(startInChild("second"), 1);
  // The refused start left the owner's lock file alone.
  std::string after;
  {
    std::ifstream in(lockFile());
    std::getline(in, after);
  }
  EXPECT_EQ(after, before);
  ASSERT_EQ(VeMaDriverDeInit(), 0);
  EXPECT_EQ(startInChild("after"), 0);
}

TEST_F(LifeCycleTest, ForcedSimulationTakesNoLock) {
  KorvaConfig::getInstance().setValue("simulation/mode", "SIMMODE_FORCE");
  describeSimulatedBoards(2);
  int32_t count = 0;
  VeMaDriverInit(&count);
  EXPECT_EQ(count, -2);
  EXPECT_FALSE(fs::exists(lockFile()));
  EXPECT_EQ(KorvaMain::getInstance().getSimulationKind(), 1);
}

TEST_F(LifeCycleTest, SimulationModeTexts) {
  struct Case {
    const char* mode;
    bool boardsFound;
    int kind;
    int32_t count;
  } cases[] = {
      // The configuration settles the mode word without regard to case.
      {"SIMMODE_NORMAL", false, 2, -3}, {"SIMMODE_OFF", false, 0, 0},   {"simmode_force", false, 1, -3},
      {"SIMMODE_NORMAL", true, 0, 1},   {"SIMMODE_FORCE", true, 1, -3},
  };
  for (const auto& c : cases) {
    korva_test::KorvaDriverModel::uninstall();
    driver = korva_test::KorvaDriverModel::install();
    makeBoards(c.boardsFound ? 1 : 0);
    KorvaConfig::getInstance().setValue("simulation/mode", c.mode);
    describeSimulatedBoards(3);
    int32_t count = 99;
    VeMaDriverInit(&count);
    ASSERT_TRUE(KorvaMain::exists()) << c.mode;
    EXPECT_EQ(KorvaMain::getInstance().getSimulationKind(), c.kind) << c.mode;
    EXPECT_EQ(count, c.count) << c.mode;
    VeMaDriverDeInit();
  }
}

TEST_F(LifeCycleTest, AFailedStartLeavesNothingBehind) {
  plat::injectFailure("common_documents", true);
  int32_t count = 5;
  EXPECT_EQ(VeMaDriverInit(&count), ERR_INTERNAL_ERROR);
  EXPECT_EQ(count, 0);
  EXPECT_FALSE(KorvaMain::exists());
  plat::injectFailure("common_documents", false);

  // An exception part-way (an unreadable worker pool size) tears down too,
  // and the next start begins afresh.
  KorvaConfig::getInstance().setValue("thread/enabled", "true");
  KorvaConfig::getInstance().setValue("thread/poolsize", "many");
  EXPECT_EQ(VeMaDriverInit(&count), ERR_INTERNAL_EXCEPTION);
  EXPECT_FALSE(KorvaMain::exists());
  EXPECT_FALSE(fs::exists(lockFile()));
  EXPECT_EQ(VeMaDriverInit(&count), 0);
  EXPECT_TRUE(KorvaMain::exists());
}

TEST_F(LifeCycleTest, BadPoolSizeFailsTheStartButNotARunningDriver) {
  int32_t count = 0;
  // Not a number, or more workers than the pool may have. A failed start
  // drops the settings, so each case sets them again.
  for (const char* size : {"4x", "257"}) {
    KorvaConfig::getInstance().setValue("thread/enabled", "true");
    KorvaConfig::getInstance().setValue("thread/poolsize", size);
    EXPECT_EQ(VeMaDriverInit(&count), ERR_INTERNAL_EXCEPTION) << size;
    EXPECT_FALSE(KorvaMain::exists()) << size;
  }

  KorvaConfig::getInstance().setValue("thread/enabled", "true");
  KorvaConfig::getInstance().setValue("thread/poolsize", "2");
  ASSERT_EQ(VeMaDriverInit(&count), 0);
  KorvaConfig::getInstance().setValue("thread/poolsize", "x");
  EXPECT_EQ(VeMaDriverInit(&count), ERR_INTERNAL_EXCEPTION);
  EXPECT_TRUE(KorvaMain::exists());
}

TEST_F(LifeCycleTest, BoardPreparationRunsOnThePoolAndReportsTheLastFailure) {
  KorvaConfig::getInstance().setValue("thread/enabled", "true");
  KorvaConfig::getInstance().setValue("thread/poolsize", "4");
  KorvaConfig::getInstance().setValue("simulation/mode", "SIMMODE_FORCE");
  describeSimulatedBoards(8);
  int32_t count = 0;
  VeMaDriverInit(&count);
  EXPECT_EQ(count, -8);
  std::atomic<int> prepared = 0;
  EXPECT_EQ(KorvaMain::getInstance().postInitBoards([&](int board) {
    ++prepared;
    return board == 2 ? 310006 : board == 5 ? 310005 : 0;
  }),
            310005);
  EXPECT_EQ(prepared.load(), 8);
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(LifeCycleTest, CallsLeaveTheirRecordsInTheLogs) {
  int32_t count = 0;
  ASSERT_EQ(VeMaDriverInit(&count), 0);
  setLogLevel(LogFuncCalls);
  // With no board found, board commands answer ERR_BOARD_NOT_FOUND.
  EXPECT_EQ(VeMaSetParam_i32(2, CMD_OPEN_BOARD, 7), ERR_BOARD_NOT_FOUND);
  setLogLevel(LogOnError);
  int32_t value = 0;
  EXPECT_EQ(VeMaGetParam_i32(0, CMD_ACQ_STATE, &value), ERR_BOARD_NOT_FOUND);
  setLogLevel(LogOff);
  EXPECT_EQ(VeMaGetParam_i32(0, CMD_TIMING_STATE, &value), ERR_BOARD_NOT_FOUND);
  ASSERT_EQ(VeMaDriverDeInit(), 0);

  fs::path logs = root() / "PublicDocuments" / "Velmaris" / "Korva" / "LogFiles";
  std::string commands = readFile(logs / "VeMaKorva.log");
  std::string developer = readFile(logs / "VeMaKorva_Dev.log");
  // One result line per call at the levels that write it; none at LogOff.
  EXPECT_NE(commands.find("Set_i32"), std::string::npos) << commands;
  EXPECT_NE(commands.find("ERR_BOARD_NOT_FOUND (0x0100)"), std::string::npos);
  EXPECT_NE(commands.find("Get_i32"), std::string::npos);
  EXPECT_EQ(commands.find("CMD_TIMING_STATE"), std::string::npos);
  // The traced export wrote its entry with its arguments, and its exit.
  EXPECT_NE(developer.find("VeMaSetParam_i32"), std::string::npos) << developer;
  EXPECT_NE(developer.find("int nBoardNo = 2,"), std::string::npos) << developer;
  EXPECT_NE(developer.find("int nVal = 7,"), std::string::npos);
  EXPECT_NE(developer.find("exiting"), std::string::npos);
}

// A start step that answers an error does not end the start: the start
// goes on and the step's name and result reach the developer log, for a
// step before the logs run as for one after.
TEST_F(LifeCycleTest, AFailingStartStepIsLoggedByNameAndTheStartGoesOn) {
  korva_core::ensureWired();
  const auto created = korva_seams::createSelfTestAI.refill([] { return ERR_INTERNAL_ERROR; });
  const auto configured = korva_seams::initTedsParserMgr.refill([] { return ERR_HARDWARE_ALREADY_IN_USE; });
  int32_t count = 0;
  const int result = VeMaDriverInit(&count);
  korva_seams::createSelfTestAI.refill(created);
  korva_seams::initTedsParserMgr.refill(configured);
  EXPECT_EQ(result, 0);
  ASSERT_EQ(VeMaDriverDeInit(), 0);

  const std::string developer =
      readFile(root() / "PublicDocuments" / "Velmaris" / "Korva" / "LogFiles" / "VeMaKorva_Dev.log");
  EXPECT_NE(developer.find("DriverInit() step SelfTestAISingleton answered 100010"), std::string::npos) << developer;
  EXPECT_NE(developer.find("DriverInit() step TEDS parser answered 1"), std::string::npos) << developer;
}

TEST_F(LifeCycleTest, ABoardStepThatThrowsOnThePoolFailsTheStart) {
  KorvaConfig::getInstance().setValue("thread/enabled", "true");
  KorvaConfig::getInstance().setValue("thread/poolsize", "3");
  KorvaConfig::getInstance().setValue("simulation/mode", "SIMMODE_FORCE");
  describeSimulatedBoards(4);
  int32_t count = 0;
  VeMaDriverInit(&count);
  ASSERT_EQ(count, -4);
  // The worker's exception reaches the start's thread, which fails the
  // start with it.
  EXPECT_THROW(KorvaMain::getInstance().postInitBoards([](int board) -> int {
    if (board == 2) throw std::runtime_error("board step failed");
    return 0;
  }),
               std::runtime_error);
}

TEST(AssertMessages, FormatAndReachTheHandler) {
  static std::string seen;
  AssertHandler previous = getAssertHandler();
  setAssertHandler([](const char* expression, const char* message, const char*, int line) {
    seen = std::string(expression) + "|" + message + "|" + std::to_string(line);
    return 0;
  });
  EXPECT_EQ(printAssertMessage("x > 0", "f.cpp", 12, "value %d", 7), 0);
  EXPECT_EQ(seen, "x > 0|value 7|12");
  EXPECT_EQ(printAssertMessage("y", "f.cpp", 3), 0);
  EXPECT_EQ(seen, "y||3");
  setAssertHandler(previous);
  EXPECT_EQ(printAssertMessage("z", "f.cpp", 1), 1);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv(kChildRole)) runAsChild();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
