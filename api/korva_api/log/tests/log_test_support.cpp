/*
 * Brings the logging settings to fixed starting values around each test and reads log files back
 * for checking. The fixture runs the same reset after its base set-up and before its base
 * tear-down. The readers build on one another, from whole text to lines to matching lines, so a
 * file that cannot be opened looks like an empty one.
 */
#include "log_test_support.h"

#include <fstream>
#include <sstream>

#include "DataFolders.h"

namespace log_test {

void resetLogSettings() {
  // Logging stops first, because a changed setting would rebuild running loggers.
  shutdownApiLogging();
  setLogLevel(0);
  setLogType(LogTypeNormal);
  setLogAppend(true);
  setCmdLogFileRotationSize(0);
  setLogFileRotationSize(0);
  korva_log_testing::setFailsafeFlushPeriod(std::chrono::milliseconds(1000));
}

void LogFixture::SetUp() {
  korva_test::PlatRootFixture::SetUp();
  resetLogSettings();
}

void LogFixture::TearDown() {
  resetLogSettings();
  korva_test::PlatRootFixture::TearDown();
}

std::string LogFixture::logFolder() {
  std::string folder;
  EXPECT_EQ(0, getLogFilesFolder(folder));
  return folder;
}

std::string LogFixture::cmdLogPath() { return logFolder() + "/VeMaKorva.log"; }
std::string LogFixture::devLogPath() { return logFolder() + "/VeMaKorva_Dev.log"; }

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::vector<std::string> readLines(const std::string& path) {
  const std::string text = readFile(path);
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find("\r\n", start);
    // A last piece without CR LF still counts as a line.
    if (end == std::string::npos) {
      lines.push_back(text.substr(start));
      break;
    }
    lines.push_back(text.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

std::vector<std::string> linesWith(const std::string& path, const std::string& needle) {
  std::vector<std::string> found;
  for (const std::string& line : readLines(path)) {
    if (line.find(needle) != std::string::npos) found.push_back(line);
  }
  return found;
}

}  // namespace log_test
