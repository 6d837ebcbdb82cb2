// The crash monitor in children that die of a fatal signal or exit: the report it
// leaves, and none once it is uninstalled.
#include "crash_monitor/crash_monitor.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "korva_test/plat_root.h"
#include "plat/journal.h"
#include "plat/root.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using crash_monitor::CrashMonitor;

// The child's part: files before and after installing, then the crash.
int runChild(const std::string& name, const std::string& folder) {
  CrashMonitor::instance().addFile("/logs/early.log", "Early");
  if (!crash_monitor::installCrashMonitor(folder)) return 3;
  CrashMonitor::instance().addFile("/logs/late.log", "Application Log File");
  if (name == "uninstalled") crash_monitor::uninstallCrashMonitor();
  if (name == "segv") ::raise(SIGSEGV);
  // As Qt ends a program whose display went, the monitor still installed.
  if (name == "exit") std::exit(7);
  std::abort();
}

// Started again as the child; 128 + the signal that ended it.
int childEnd(const std::string& name, const fs::path& folder) {
  char self[] = "/proc/self/exe";
  char* argv[] = {self, nullptr};
  const std::string child = "KORVA_CRASH_CHILD=" + name, where = "KORVA_CRASH_FOLDER=" + folder.string();
  std::vector<char*> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  env.push_back(const_cast<char*>(child.c_str()));
  env.push_back(const_cast<char*>(where.c_str()));
  env.push_back(nullptr);
  pid_t pid = -1;
  if (::posix_spawn(&pid, self, nullptr, nullptr, argv, env.data()) != 0) return -1;
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

std::vector<std::string> reports(const fs::path& folder) {
  std::vector<std::string> texts;
  for (const auto& entry : fs::directory_iterator(folder)) {
    EXPECT_EQ(entry.path().filename().string().rfind("crash_", 0), 0u) << entry.path();
    std::ifstream in(entry.path());
    std::ostringstream text;
    text << in.rdbuf();
    texts.push_back(text.str());
  }
  return texts;
}

class CrashMonitorTest : public korva_test::PlatRootFixture {};

TEST_F(CrashMonitorTest, AFatalSignalLeavesAReportWithTheFilesAndStillEndsTheProcess) {
  const struct {
    const char* name;
    int signal;
  } cases[] = {{"abort", SIGABRT}, {"segv", SIGSEGV}};
  for (const auto& c : cases) {
    const fs::path folder = root() / c.name;
    fs::create_directories(folder);
    EXPECT_EQ(childEnd(c.name, folder), 128 + c.signal) << c.name;
    EXPECT_EQ(reports(folder), std::vector<std::string>{"signal " + std::to_string(c.signal) +
                                                        "\nCrashRptTest 1.0\nfile /logs/early.log\n"
                                                        "file /logs/late.log (Application Log File)\n"})
        << c.name;
  }
}

TEST_F(CrashMonitorTest, NoReportOnceUninstalled) {
  // A folder of its own: the platform root holds the journal too.
  const fs::path folder = root() / "uninstalled";
  fs::create_directories(folder);
  EXPECT_EQ(childEnd("uninstalled", folder), 128 + SIGABRT);
  EXPECT_TRUE(reports(folder).empty());
  // Uninstalling without an instance, or twice, is harmless.
  crash_monitor::uninstallCrashMonitor();
  crash_monitor::uninstallCrashMonitor();
}

// An exit() while the monitor is installed ends with the caller's code and
// leaves no report: the monitor's own teardown at exit freed its report
// twice and ended the process with an abort.
TEST_F(CrashMonitorTest, AnExitWhileInstalledEndsWithItsOwnCode) {
  const fs::path folder = root() / "exit";
  fs::create_directories(folder);
  EXPECT_EQ(childEnd("exit", folder), 7);
  EXPECT_TRUE(reports(folder).empty());
}

// What the crash reporting service was asked, in order: the record of the
// install, the early file without its description, the late one with it.
TEST_F(CrashMonitorTest, RegistersWithTheCrashReportingService) {
  CrashMonitor::instance().addFile("/logs/early.log", "Early");
  ASSERT_TRUE(crash_monitor::installCrashMonitor((root() / "reports").string()));
  CrashMonitor::instance().addFile("/logs/late.log", "Application Log File");
  crash_monitor::uninstallCrashMonitor();
  crash_monitor::uninstallCrashMonitor();

  std::ifstream in(plat::journalPath());
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line.substr(line.find("\"call\"")));
  const std::vector<std::string> expected = {
      "\"call\":\"crInstallA\",\"cb\":184,\"pszAppName\":\"CrashRptTest\",\"pszAppVersion\":\"1.0\",\"dwFlags\":" +
          std::to_string(0x889FFF) + ",\"uMiniDumpType\":" + std::to_string(0x1A25) + ",\"pszErrorReportSaveDir\":\"" +
          (root() / "reports").string() + "\"}",
      "\"call\":\"crAddScreenshot2\",\"dwFlags\":1,\"nJpegQuality\":95}",
      "\"call\":\"crAddFile2A\",\"pszFile\":\"/logs/early.log\",\"pszDestFile\":\"\",\"pszDesc\":\"\",\"dwFlags\":7}",
      "\"call\":\"crAddFile2A\",\"pszFile\":\"/logs/late.log\",\"pszDestFile\":\"\",\"pszDesc\":\"Application Log "
      "File\",\"dwFlags\":7}",
      "\"call\":\"crUninstall\"}",
  };
  EXPECT_EQ(lines, expected);
}

TEST_F(CrashMonitorTest, ARefusedInstallTakesNothingOver) {
  plat::injectFailure("crash_install", true);
  EXPECT_FALSE(crash_monitor::installCrashMonitor((root() / "reports").string()));
  EXPECT_FALSE(CrashMonitor::instance().installed());
  plat::injectFailure("crash_install", false);
  crash_monitor::uninstallCrashMonitor();
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* child = std::getenv("KORVA_CRASH_CHILD")) return runChild(child, std::getenv("KORVA_CRASH_FOLDER"));
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
