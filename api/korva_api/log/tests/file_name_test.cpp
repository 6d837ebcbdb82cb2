// Log file names: configured names, folders and automatic names.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "log_test_support.h"

namespace fs = std::filesystem;
using namespace log_test;

namespace {

class FileNameTest : public LogFixture {};

// Repeats the format generateFilename uses for automatic names, for example 20240305_0907, so a
// change there must be made here too.
std::string stamp(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d_%H%M", &local);
  return text;
}

// True when `path` is folder/<logger>(log_tests)_<stamp>.LOG with a stamp
// taken between `before` and now.
bool isAutomaticName(const std::string& path, const std::string& folder, const std::string& logger,
                     std::time_t before) {
  const std::string prefix = folder + "/" + logger + "(log_tests)_";
  // Stamps only resolve to minutes, and the minute may turn during the test. With a start at
  // 09:07:59 and a check at 09:08:00, the name may carry 0907 or 0908, and both are accepted.
  for (const std::string& s : {stamp(before), stamp(std::time(nullptr))}) {
    if (path == prefix + s + ".LOG") return true;
  }
  return false;
}

TEST_F(FileNameTest, ConfiguredNamesBecomeFullPaths) {
  const std::string logs = logFolder();
  const std::string abs = (root() / "elsewhere" / "deep").string();
  struct Case {
    std::string text;
    std::string expected;
  };
  // Relative names land below the log folder, and the leading "./" disappears through
  // normalization. The absolute name keeps its own folder.
  const Case cases[] = {
      {"dev.log", logs + "/dev.log"},
      {"sub/dev.log", logs + "/sub/dev.log"},
      {"./sub2/dev.log", logs + "/sub2/dev.log"},
      {abs + "/dev.log", abs + "/dev.log"},
  };
  for (const Case& c : cases) {
    std::string path;
    ASSERT_EQ(0, generateFilename(c.text, "ApiDev", path)) << c.text;
    EXPECT_EQ(c.expected, path) << c.text;
    // The folders need not exist beforehand; generateFilename creates them before it answers with
    // a path.
    EXPECT_TRUE(fs::is_directory(fs::path(path).parent_path())) << c.text;
  }
}

TEST_F(FileNameTest, EmptyNamesAndFoldersGetAutomaticNames) {
  // Taken before the first name is generated, so it is the lower bound for each stamp checked
  // below.
  const std::time_t before = std::time(nullptr);
  const std::string logs = logFolder();
  const std::string abs = (root() / "abs" / "new").string();
  struct Case {
    std::string text;
    std::string logger;
    std::string folder;
  };
  // An empty text or a trailing slash means a folder only, so the file name is built from logger,
  // program and time.
  const Case cases[] = {
      {"", "Api", logs},
      {"", "ApiDev", logs},
      {"relative/", "Api", logs + "/relative"},
      {abs + "/", "ApiDev", abs},
  };
  for (const Case& c : cases) {
    std::string path;
    ASSERT_EQ(0, generateFilename(c.text, c.logger, path)) << c.text;
    EXPECT_TRUE(isAutomaticName(path, c.folder, c.logger, before)) << c.text << " -> " << path;
    EXPECT_TRUE(fs::is_directory(c.folder)) << c.folder;
  }
  EXPECT_EQ("log_tests", getProgramFileName());
}

TEST_F(FileNameTest, NamesOutsideWhatIsAllowedAreRefused) {
  const fs::path blocker = root() / "plainfile";
  // The temporary stream closes at the end of this statement, leaving a regular file where the
  // last two cases need a folder.
  std::ofstream(blocker) << "x";
  // The first two are refused for a ".." part in their relative folder, the next two because the
  // file name itself is ".." or ".". The last two are absolute, so they pass those checks and fail
  // when the folder is to be created below a plain file.
  const std::pair<std::string, int> cases[] = {
      {"../up.log", 100007},
      {"a/../../up.log", 100007},
      {"..", 100007},
      {"sub/.", 100007},
      {(blocker / "x.log").string(), 260950},
      {(blocker / "dir" / "").string(), 260950},
  };
  for (const auto& [text, code] : cases) {
    std::string path = "unchanged";
    EXPECT_EQ(code, generateFilename(text, "Api", path)) << text;
    // The output is assigned only on success, so a caller's earlier value survives a refusal.
    EXPECT_EQ("unchanged", path) << text;
  }
}

TEST_F(FileNameTest, AnEmptyLoggerNameGivesAnEmptyPath) {
  std::string path = "x";
  // The logger name is tested before anything else, so "dev.log" is neither checked nor turned
  // into a folder, and the call still succeeds.
  EXPECT_EQ(0, generateFilename("dev.log", "", path));
  EXPECT_EQ("", path);
}

TEST_F(FileNameTest, ConfiguredLocationsAreUsedForTheLogs) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  ASSERT_EQ(0, setCmdLogFileLocation(""));
  ASSERT_EQ(0, setLogFileLocation("mine/"));
  const std::string cmd = getCmdLogFileLocation();
  const std::string dev = getLogFileLocation();
  // The slash and the bracket pin the whole logger name: "/Api(" cannot match a file of ApiDev.
  // The stamp is left out because its minute isn't known here.
  EXPECT_NE(std::string::npos, cmd.find("/Api(log_tests)_")) << cmd;
  EXPECT_NE(std::string::npos, dev.find("/mine/ApiDev(log_tests)_")) << dev;
  LogCommandResult(0, 0, "Set_str", 0, 0, 0, "driver/api", "LogFileLocation", "mine/");
  KORVA_LOG(LogOnError, "into the configured log");
  shutdownApiLogging();
  // Exactly one matching line in each file shows that the command record and the developer record
  // each reached their own log, without duplicates.
  EXPECT_EQ(1u, linesWith(cmd, " T [I] ").size());
  EXPECT_EQ(1u, linesWith(dev, "into the configured log").size());
}

}  // namespace
