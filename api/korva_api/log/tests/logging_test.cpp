// The loggers: start and stop, preamble, line pattern, message filtering,
// log types, append and rotation, run-time changes and handles.
#include <gtest/gtest.h>
#include <plat/system.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "BuildInfo.h"
#include "korva_test/text_pattern.h"
#include "log_test_support.h"

namespace fs = std::filesystem;
using namespace log_test;

namespace {

// "%Y-%m-%d %H:%M:%S.%f %t %n [%L] [%s:%#] %v"
const std::string kLinePrefix = R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{6} \d+ )";

// All four arguments go into the regular expression unescaped, so the text may itself be a pattern
// such as ".*", and literal brackets in it need a backslash. The channel is the logger's
// one-letter name and the letter its severity: "D" and "E" match " D [E] ".
std::string recordPattern(const std::string& channel, const std::string& letter, const std::string& file,
                          const std::string& text) {
  return (kLinePrefix + channel + " \\[" + letter + "\\] \\[" + file + ":\\d+\\] " + text);
}

class LoggingTest : public LogFixture {};

TEST_F(LoggingTest, StartWriteStopLeavesBothFilesWithPreambleAndTheirRecords) {
  ASSERT_EQ(0, initApiLogging());
  EXPECT_TRUE(isLoggingActive());
  EXPECT_EQ(cmdLogPath(), getCmdLogFileLocation());
  EXPECT_EQ(devLogPath(), getLogFileLocation());
  setLogLevel(LogCommand);
  // The result goes to the command log only and the message below to the developer log only; the
  // checks after the loop look for each in the other file too.
  LogCommandResult(0, plat::timeGetTime(), "Set_i32", 3, 0x0001, 42);
  KORVA_LOG(LogOnError, "developer message {}", 7);
  shutdownApiLogging();
  EXPECT_FALSE(isLoggingActive());

  for (const std::string& path : {cmdLogPath(), devLogPath()}) {
    SCOPED_TRACE(path);
    const auto lines = readLines(path);
    // The preamble takes nine records: a rule of 51 equal signs, seven fields and the closing
    // rule.
    ASSERT_GE(lines.size(), 9u);
    const std::string rule(51, '=');
    const std::string preamble[] = {rule,
                                    std::string("Version:        ") + BuildInfo::fullVersion,
                                    std::string("BuildDate:      ") + BuildInfo::compileDate,
                                    std::string("BuildTime:      ") + BuildInfo::compileTime,
                                    std::string("Configuration:  ") + BuildInfo::configuration,
                                    std::string("Revision:       ") + BuildInfo::revision,
                                    "Process:        ",
                                    std::string("Changeset:      ") + BuildInfo::changeset,
                                    rule};
    for (std::size_t i = 0; i < 9; ++i) {
      EXPECT_TRUE(korva_test::fullMatch(lines[i], recordPattern("A", "I", "ApiLogging.cpp", ".*"))) << lines[i];
      // The leading "] " ties the text to the start of the message, right behind the source
      // bracket.
      EXPECT_NE(std::string::npos, lines[i].find("] " + preamble[i])) << lines[i];
    }
    // Entry 6 of the preamble holds only the "Process:" label, since the path of the running
    // program is known only at run time; it is looked up here and searched for in that line.
    char exe[4096] = {};
    plat::GetModuleFileNameA(nullptr, exe, sizeof exe);
    EXPECT_NE(std::string::npos, lines[6].find(exe));
  }

  const auto resultLines = linesWith(cmdLogPath(), " T [I] ");
  ASSERT_EQ(1u, resultLines.size());
  EXPECT_TRUE(korva_test::fullMatch(
      resultLines[0],
      recordPattern(
          "T", "I", "ApiLogging.cpp",
          R"( \(d: +\d+ms\), -,          Set_i32, BoardId03, CMD_OPEN_BOARD, 42 \(0x0000002a\), ERR_NONE \(0\))")))
      << resultLines[0];
  EXPECT_TRUE(linesWith(devLogPath(), " T [I] ").empty());

  const auto devLines = linesWith(devLogPath(), "developer message");
  ASSERT_EQ(1u, devLines.size());
  EXPECT_TRUE(korva_test::fullMatch(devLines[0], recordPattern("D", "E", "logging_test.cpp", "developer message 7")))
      << devLines[0];
  EXPECT_TRUE(linesWith(cmdLogPath(), "developer message").empty());
}

TEST_F(LoggingTest, NothingIsWrittenBeforeTheStartOrAfterTheStop) {
  // The default level 0 would let this message through, so only the missing start can keep it out
  // of the file.
  KORVA_LOG(LogAlways, "before start");
  EXPECT_FALSE(getDevLogger().isBound());
  ASSERT_EQ(0, initApiLogging());
  EXPECT_TRUE(getDevLogger().isBound());
  EXPECT_TRUE(getCommonLogger().isBound());
  shutdownApiLogging();
  EXPECT_FALSE(getDevLogger().isBound());
  KORVA_LOG(LogAlways, "after stop");
  // The level is opened wide and the result is an error, which leaves the stopped state as the
  // only reason for the missing result line.
  setLogLevel(LogKernelCalls);
  LogCommandResult(5, plat::timeGetTime(), "Set_i32", 0, 1, 0);
  EXPECT_TRUE(linesWith(devLogPath(), "before start").empty());
  EXPECT_TRUE(linesWith(devLogPath(), "after stop").empty());
  EXPECT_TRUE(linesWith(cmdLogPath(), " T [I] ").empty());
}

TEST_F(LoggingTest, ASecondStartOnlyWritesThePreambleAgain) {
  ASSERT_EQ(0, initApiLogging());
  ASSERT_EQ(0, initApiLogging());
  shutdownApiLogging();
  // Each preamble opens and closes with the rule, so two starts without a stop between them give 2
  // x 2 = 4 rules in one file.
  EXPECT_EQ(4u, linesWith(devLogPath(), std::string(51, '=')).size());
}

TEST(LogLevelTest, SetterKeepsKnownLevelsAndTurnsTheRestIntoLogOff) {
  // Each pair is the level given and the level stored. 0, 2 to 7, 255 and 256 are kept; 1, 8, -1
  // and 300 fall outside that set and become 256, which switches logging off.
  const std::pair<int, int> cases[] = {{0, 0}, {1, 256}, {2, 2},    {3, 3},     {4, 4},     {5, 5},    {6, 6},
                                       {7, 7}, {8, 256}, {-1, 256}, {255, 255}, {256, 256}, {300, 256}};
  for (const auto& [given, stored] : cases) {
    setLogLevel(given);
    EXPECT_EQ(stored, getLogLevel()) << given;
  }
  // This test has no fixture to reset the settings, so it puts the shared level back itself for
  // the tests that follow.
  setLogLevel(0);
}

TEST(LogLevelTest, MessageLevelsMapToSeveritiesAndLetters) {
  struct Case {
    int level;
    LogSeverity severity;
    SpdLevel spd;
  };
  // Several levels share one severity, and the mapping has its own fallback: 1 and 42 become Error
  // here, although the level setter turns 1 into LogOff. Both ends, 0 and 256, map to Fatal.
  const Case cases[] = {
      {0, LogSeverity::Fatal, SpdLevel::critical},   {1, LogSeverity::Error, SpdLevel::err},
      {2, LogSeverity::Scope, SpdLevel::critical},   {3, LogSeverity::Scope, SpdLevel::critical},
      {4, LogSeverity::Debug, SpdLevel::debug},      {5, LogSeverity::Trace, SpdLevel::trace},
      {6, LogSeverity::Warning, SpdLevel::warn},     {7, LogSeverity::Error, SpdLevel::err},
      {255, LogSeverity::Scope, SpdLevel::critical}, {256, LogSeverity::Fatal, SpdLevel::critical},
      {42, LogSeverity::Error, SpdLevel::err},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.severity, toLogSeverity(c.level)) << c.level;
    EXPECT_EQ(c.spd, toSpdlogLevel(toLogSeverity(c.level))) << c.level;
  }
  EXPECT_EQ(SpdLevel::info, toSpdlogLevel(LogSeverity::Info));
  EXPECT_EQ(SpdLevel::info, toSpdlogLevel(LogSeverity::Assert));
  EXPECT_EQ(SpdLevel::err, toSpdlogLevel(99));
}

TEST_F(LoggingTest, MessagesAreWrittenWhenTheApiLevelIsAtMostTheirLevel) {
  const int apiLevels[] = {0, 2, 3, 4, 5, 6, 7, 255, 256};
  const int messageLevels[] = {2, 3, 4, 5, 6, 7, 255};
  EXPECT_FALSE(isLogWritten(LogAlways));  // not started
  ASSERT_EQ(0, initApiLogging());
  for (int api : apiLevels) {
    setLogLevel(api);
    for (int message : messageLevels) {
      // A lower API level lets more through: with 5 set, messages of level 5, 6, 7 and 255 pass
      // while 2, 3 and 4 are held back. 0 passes all of them and LogOff none.
      EXPECT_EQ(api != LogOff && api <= message, isLogWritten(message)) << api << " " << message;
    }
  }
}

TEST_F(LoggingTest, EachMessageLevelShowsItsLetter) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogKernelCalls);
  const std::pair<int, const char*> cases[] = {{3, "C"}, {4, "D"}, {5, "T"}, {6, "W"}, {7, "E"}, {255, "C"}};
  for (const auto& [level, letter] : cases) KORVA_LOG(level, "level {} message", level);
  // LogOff must hold back even a LogAlways message, which passes at each of the other levels
  // tested above.
  setLogLevel(LogOff);
  KORVA_LOG(LogAlways, "level off message");
  shutdownApiLogging();
  for (const auto& [level, letter] : cases) {
    // The word before the number keeps the searches apart: "level 5 message" does not occur in
    // "level 255 message". This matters because levels 3 and 255 show the same letter.
    const auto lines = linesWith(devLogPath(), "level " + std::to_string(level) + " message");
    ASSERT_EQ(1u, lines.size()) << level;
    EXPECT_NE(std::string::npos, lines[0].find(std::string(" D [") + letter + "] ")) << lines[0];
  }
  EXPECT_TRUE(linesWith(devLogPath(), "level off message").empty());
}

TEST_F(LoggingTest, LevelZeroWritesMessagesButNoResultLine) {
  ASSERT_EQ(0, initApiLogging());
  ASSERT_EQ(0, getLogLevel());
  KORVA_LOG(LogKernelCalls, "verbose at level zero");
  // Result 5 is an error, the kind that is written at every other level except LogOff, and level 0
  // still drops it. Messages and result lines therefore follow different rules at level 0.
  LogCommandResult(5, plat::timeGetTime(), "Set_i32", 0, 1, 0);
  shutdownApiLogging();
  EXPECT_EQ(1u, linesWith(devLogPath(), "verbose at level zero").size());
  EXPECT_TRUE(linesWith(cmdLogPath(), " T [I] ").empty());
}

// A start binds the handles of the API's own loggers, not every handle that exists. Writing
// through an unbound handle drops the record quietly and reaches neither file.
TEST_F(LoggingTest, HandlesOfOtherNamesStayEmpty) {
  LoggerHandle gps("GPS_UTILS");
  LoggerHandle thread("UNI_THREAD");
  ASSERT_EQ(0, initApiLogging());
  EXPECT_FALSE(gps.isBound());
  EXPECT_FALSE(thread.isBound());
  gps.logWithSource(KORVA_LOG_SOURCE, SpdLevel::err, "never written");
  shutdownApiLogging();
  EXPECT_TRUE(linesWith(devLogPath(), "never written").empty());
  EXPECT_TRUE(linesWith(cmdLogPath(), "never written").empty());
}

// ---- log types -----------------------------------------------------------

bool waitForText(const std::string& path, const std::string& text, std::chrono::milliseconds limit) {
  // The steady clock keeps the limit right when the system time is changed. The file is read at
  // least once, even with a limit of zero, and again about every 10 ms until the text turns up.
  const auto end = std::chrono::steady_clock::now() + limit;
  do {
    if (readFile(path).find(text) != std::string::npos) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  } while (std::chrono::steady_clock::now() < end);
  return false;
}

TEST_F(LoggingTest, CrashsafeWritesEveryRecordAtOnce) {
  setLogType(LogTypeCrashsafe);
  ASSERT_EQ(0, initApiLogging());
  KORVA_LOG(LogOnError, "crashsafe record");
  // Synchronous and flushed: in the file before the statement returns.
  EXPECT_NE(std::string::npos, readFile(devLogPath()).find("crashsafe record"));
  const auto lines = linesWith(devLogPath(), "crashsafe record");
  ASSERT_EQ(1u, lines.size());
}

TEST_F(LoggingTest, FailsafeFlushesPeriodically) {
  // A short period replaces the 1000 ms of the reset, so the flush comes long before the
  // five-second limit below.
  korva_log_testing::setFailsafeFlushPeriod(std::chrono::milliseconds(20));
  setLogType(LogTypeFailsafe);
  ASSERT_EQ(0, initApiLogging());
  EXPECT_EQ(LogTypeFailsafe, getLogType());
  KORVA_LOG(LogOnError, "failsafe record");
  // The file is read while logging still runs. A stop would write out whatever is pending and so
  // hide a periodic flush that never came.
  EXPECT_TRUE(waitForText(devLogPath(), "failsafe record", std::chrono::seconds(5)));
}

TEST_F(LoggingTest, NormalTypeHasEverythingInTheFilesAfterTheStop) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  // The board numbers run from 0 to 99 twice, which keeps them at two digits. The exact count
  // after the stop shows both a lost and a doubled record.
  for (int i = 0; i < 200; ++i) LogCommandResult(0, plat::timeGetTime(), "Get_i32", i % 100, 1, i);
  shutdownApiLogging();
  EXPECT_EQ(200u, linesWith(cmdLogPath(), " T [I] ").size());
}

TEST_F(LoggingTest, TypeSetterTurnsUnknownValuesIntoNormal) {
  setLogType(7);
  EXPECT_EQ(LogTypeNormal, getLogType());
  // A valid type other than normal is stored in between, so that the next check can tell "turned
  // into normal" from "left as it was".
  setLogType(LogTypeCrashsafe);
  EXPECT_EQ(LogTypeCrashsafe, getLogType());
  setLogType(-1);
  EXPECT_EQ(LogTypeNormal, getLogType());
}

TEST_F(LoggingTest, ChangingTheTypeWhileStartedKeepsWriting) {
  ASSERT_EQ(0, initApiLogging());
  KORVA_LOG(LogOnError, "record one");
  ASSERT_EQ(0, setLogType(LogTypeCrashsafe));
  EXPECT_TRUE(isLoggingActive());
  KORVA_LOG(LogOnError, "record two");
  // Reading before the stop shows that the crashsafe type is already in force: the record is in
  // the file as soon as the statement returns.
  EXPECT_NE(std::string::npos, readFile(devLogPath()).find("record two"));
  shutdownApiLogging();
  // Appending is on, so the record written before the type change outlives the rebuild, and it
  // must be there exactly once.
  EXPECT_EQ(1u, linesWith(devLogPath(), "record one").size());
}

// ---- append, overwrite, rotation -----------------------------------------

TEST_F(LoggingTest, AppendKeepsEarlierRunsAndOverwriteDeletesThem) {
  ASSERT_EQ(0, initApiLogging());
  KORVA_LOG(LogOnError, "first run");
  shutdownApiLogging();
  ASSERT_EQ(0, initApiLogging());
  shutdownApiLogging();
  EXPECT_EQ(1u, linesWith(devLogPath(), "first run").size());

  // Set while logging is stopped, overwriting takes effect at the next start, which empties both
  // files.
  setLogAppend(false);
  EXPECT_FALSE(getLogAppend());
  ASSERT_EQ(0, initApiLogging());
  shutdownApiLogging();
  EXPECT_TRUE(linesWith(devLogPath(), "first run").empty());
  // Two earlier runs had each left a preamble; a single "Version:" line means only the last run's
  // is still there.
  EXPECT_TRUE(linesWith(cmdLogPath(), "Version:").size() == 1u);
}

TEST_F(LoggingTest, SwitchingToOverwriteWhileStartedEmptiesBothLogs) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  LogCommandResult(0, plat::timeGetTime(), "Set_i32", 0, 1, 0);
  KORVA_LOG(LogOnError, "before the switch");
  // Changing this setting rebuilds both loggers, and the rebuild already overwrites, so the
  // records written so far are deleted.
  ASSERT_EQ(0, setLogAppend(false));
  KORVA_LOG(LogOnError, "after the switch");
  shutdownApiLogging();
  EXPECT_TRUE(linesWith(devLogPath(), "before the switch").empty());
  EXPECT_EQ(1u, linesWith(devLogPath(), "after the switch").size());
  // The command log stays completely empty because a rebuild, unlike a start, writes no preamble,
  // and no result follows the switch.
  EXPECT_TRUE(readLines(cmdLogPath()).empty());
}

TEST_F(LoggingTest, OnlyAChangedSettingRebuilds) {
  setLogAppend(false);  // every rebuild would now empty the files
  ASSERT_EQ(0, initApiLogging());
  // This first call does change the location and so rebuilds; the record must come after it. From
  // then on the calls repeat stored values or change only the level, and one needless rebuild
  // would delete "kept".
  ASSERT_EQ(0, setLogFileLocation("same.log"));
  KORVA_LOG(LogOnError, "kept");
  ASSERT_EQ(0, setLogFileLocation("same.log"));
  setLogLevel(LogOnWarning);
  setLogLevel(0);
  ASSERT_EQ(0, setLogType(LogTypeNormal));
  ASSERT_EQ(0, setLogFileRotationSize(0));
  shutdownApiLogging();
  // A relative location is taken from the log-files folder.
  EXPECT_EQ(1u, linesWith(logFolder() + "/same.log", "kept").size());
}

TEST_F(LoggingTest, RotationRestartsAFileThatWouldGrowPastItsSize) {
  ASSERT_EQ(0, initApiLogging());
  setLogLevel(LogCommand);
  constexpr std::uint64_t kSize = 1000;
  ASSERT_EQ(0, setCmdLogFileRotationSize(kSize));
  EXPECT_EQ(kSize, getCmdLogFileRotationSize());
  EXPECT_EQ(0u, getLogFileRotationSize());
  // Each line is well over 100 characters, so 100 of them come to more than 10,000 bytes and the
  // 1000-byte file has to restart several times.
  for (int i = 0; i < 100; ++i) LogCommandResult(0, plat::timeGetTime(), "Set_i32", 0, 1, 1000 + i);
  shutdownApiLogging();
  EXPECT_LE(fs::file_size(cmdLogPath()), kSize);
  const auto lines = linesWith(cmdLogPath(), " T [I] ");
  ASSERT_FALSE(lines.empty());
  // The newest record survives the restarts: the last value is 1000 + 99 = 1099, which is 0x44b.
  EXPECT_NE(std::string::npos, lines.back().find(", 1099 (0x0000044b)"));
  for (const auto& entry : fs::directory_iterator(logFolder())) {
    // The file restarts in place, so no numbered older copy may appear beside it.
    EXPECT_EQ(std::string::npos, entry.path().filename().string().find("VeMaKorva.1")) << entry.path();
  }
  EXPECT_GT(fs::file_size(devLogPath()), 0u);  // the developer log does not rotate
}

TEST_F(LoggingTest, ARestartUsesTheDefaultNamesWithoutRotation) {
  ASSERT_EQ(0, initApiLogging());
  ASSERT_EQ(0, setLogFileLocation("custom.log"));
  ASSERT_EQ(0, setLogFileRotationSize(5000));
  shutdownApiLogging();
  ASSERT_EQ(0, initApiLogging());
  // Location and rotation size last for one run only, whereas the append setting made between two
  // runs above does reach the next start.
  EXPECT_EQ(devLogPath(), getLogFileLocation());
  EXPECT_EQ(0u, getLogFileRotationSize());
}

// ---- files that cannot be opened ------------------------------------------

TEST_F(LoggingTest, ALogThatCannotBeOpenedGoesToStandardErrorAndTheOtherRuns) {
  // A folder of that name makes opening the file fail on any account. The start still returns 0,
  // reports the failure on standard error and runs the developer log alone.
  fs::create_directories(cmdLogPath());  // a folder where the command log should be
  testing::internal::CaptureStderr();
  EXPECT_EQ(0, initApiLogging());
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(std::string::npos, err.find("spdlog err: ")) << err;
  EXPECT_TRUE(isLoggingActive());
  KORVA_LOG(LogOnError, "still logging");
  shutdownApiLogging();
  EXPECT_EQ(1u, linesWith(devLogPath(), "still logging").size());
}

TEST_F(LoggingTest, AStartWhileAFileIsMissingTriesTheFilesAgain) {
  fs::create_directories(cmdLogPath());
  // The capture only keeps the expected failure message out of the test output; its text is not
  // checked here.
  testing::internal::CaptureStderr();
  ASSERT_EQ(0, initApiLogging());
  testing::internal::GetCapturedStderr();
  // The folder must go before the second start, which then opens the command log that the first
  // one could not.
  fs::remove(cmdLogPath());
  ASSERT_EQ(0, initApiLogging());  // logging still runs: a start without a stop
  setLogLevel(LogCommand);
  LogCommandResult(0, plat::timeGetTime(), "Set_i32", 3, 0x0001, 42);
  shutdownApiLogging();
  EXPECT_EQ(1u, linesWith(cmdLogPath(), "Set_i32").size());
}

TEST_F(LoggingTest, AFolderThatCannotBeMadeLeavesTheSettingUnchanged) {
  const fs::path blocker = root() / "plainfile";
  // The temporary stream closes at the end of this statement, so a plain file stands in the path
  // before the setter tries to make a folder below it.
  std::ofstream(blocker) << "x";
  ASSERT_EQ(0, initApiLogging());
  EXPECT_EQ(260950, setLogFileLocation((blocker / "sub" / "dev.log").string()));
  EXPECT_EQ(devLogPath(), getLogFileLocation());
  // A location that leads up out of the folder is refused with a code of its own. After either
  // refusal the old path stays in use and logging goes on.
  EXPECT_EQ(100007, setCmdLogFileLocation("../outside.log"));
  EXPECT_EQ(cmdLogPath(), getCmdLogFileLocation());
  EXPECT_TRUE(isLoggingActive());
}

}  // namespace
