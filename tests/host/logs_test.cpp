// The two log files of the library: one command result line
// per exported call in the command log "VeMaKorva.log", and the trace
// records of the function trace scopes in the developer log
// "VeMaKorva_Dev.log", both filtered by the API log level.

#include "HostLibrary.h"
#include "korva_test/text_pattern.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

const std::string kNoBoards = "<Simulation><SimulationMode>SIMMODE_OFF</SimulationMode></Simulation>";

std::string twoSimulatedBoardsForLogs() {
  return simulatedBoards({"<KEY BaseModel='82000001'/>", "<KEY BaseModel='82000002'/>"});
}

// The line pattern "%Y-%m-%d %H:%M:%S.%f %t %n [%L] [%s:%#] %v" of a
// command result line: channel "T", level info.
const std::string kCommandPrefix =
    R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{6} \d+ T \[I\] \[[^\]]+:\d+\]  \(d: +\d+ms\), )";

class Logs : public HostTest {
 protected:
  // The command result lines of the command log (channel "T").
  std::vector<std::string> resultLines() const {
    std::vector<std::string> lines;
    for (const std::string& line : linesOf(commandLog()))
      if (korva_test::searchMatch(line, R"(^\S+ \S+ \d+ T \[)")) lines.push_back(line);
    return lines;
  }
};

TEST_F(Logs, EveryCallWritesOneResultLineInTheExactFormat) {
  writeConfiguration(loggerSection("LogCommand") + kNoBoards);
  ASSERT_TRUE(started(start()));
  getText("driver/api", "LogLevel");
  int32_t value = 7;
  api().GetParam_i32(0, CMD_OPEN_BOARD, &value);
  api().SetParam_i32(3, CMD_START_ACQUISITION, -1);
  api().SetParam_i32(0, 0x0501, 16);  // a code without name
  stop();
  const std::vector<std::string> lines = resultLines();
  const std::string expected[] = {
      R"(-,   VeMaDriverInit, BoardId00, ERR_NONE \(0\))",
      R"(-,          Get_str, driver/api, LogLevel, LogCommand, ERR_NONE \(0\))",
      R"(E,          Get_i32, BoardId00, CMD_OPEN_BOARD, 7 \(0x00000007\), ERR_BOARD_NOT_FOUND \(0x0100\))",
      R"(E,          Set_i32, BoardId03, CMD_START_ACQUISITION, -1 \(0xffffffff\), ERR_BOARD_NOT_FOUND \(0x0100\))",
      R"(E,          Set_i32, BoardId00, UNKNOWN COMMAND \(0x00000501\), 16 \(0x00000010\), ERR_BOARD_NOT_FOUND \(0x0100\))",
      R"(-, VeMaDriverDeInit, BoardId00, ERR_NONE \(0\))",
  };
  ASSERT_EQ(lines.size(), std::size(expected)) << commandLog();
  for (std::size_t i = 0; i < lines.size(); ++i)
    EXPECT_TRUE(korva_test::fullMatch(lines[i], kCommandPrefix + expected[i])) << lines[i];
  // The lines without target carry their own CR LF: an empty line follows.
  const std::string log = commandLog();
  EXPECT_NE(log.find("VeMaDriverDeInit, BoardId00, ERR_NONE (0)\r\n\r\n"), std::string::npos);
  EXPECT_NE(log.find("LogLevel, LogCommand, ERR_NONE (0)\r\n"), std::string::npos);
}

TEST_F(Logs, AMultiLineValueIsWrittenUpToItsFirstLineBreak) {
  writeConfiguration(loggerSection("LogCommand") + kNoBoards);
  ASSERT_TRUE(started(start()));
  setText("driver/api/config/exclusive_lock", "custom_path", "first\r\nsecond");
  setText("driver/api/config/exclusive_lock", "custom_path", std::string(600, 'x'));
  stop();
  EXPECT_EQ(linesWith(commandLog(), "custom_path, first, ERR_NONE (0)").size(), 1u) << commandLog();
  EXPECT_TRUE(linesWith(commandLog(), "second").empty());
  EXPECT_EQ(linesWith(commandLog(), "custom_path, " + std::string(512, 'x') + ", ERR_NONE (0)").size(), 1u);
}

TEST_F(Logs, TheLevelDecidesWhichResultLinesAreWritten) {
  struct Case {
    const char* level;
    bool successLine;
    bool errorLine;
  } cases[] = {
      {"LogKernelCalls", true, true}, {"LogFuncCalls", true, true},  {"LogDeveloperDebug", true, true},
      {"LogCommand", true, true},     {"LogOnWarning", false, true}, {"LogOnError", false, true},
      {"LogOff", false, false},
  };
  for (const Case& c : cases) {
    writeConfiguration(loggerSection(c.level) + kNoBoards);
    ASSERT_TRUE(started(start())) << c.level;
    getText("driver/api", "LogType");     // 0
    getText("driver/api", "NoSuchItem");  // 100008
    stop();
    const std::string log = commandLog();
    EXPECT_EQ(linesWith(log, "driver/api, LogType, normal, ERR_NONE (0)").size(), c.successLine ? 1u : 0u) << c.level;
    EXPECT_EQ(linesWith(log, "E,          Get_str, driver/api, NoSuchItem, , ERR_TARGET_UNKNOWN (100008)").size(),
              c.errorLine ? 1u : 0u)
        << c.level << "\n"
        << log;
    std::filesystem::remove_all(logFolder());
  }
}

// The polling commands run without the API lock and, at LogOnError, write
// nothing while they succeed; a failure still writes its line with its
// duration, in the exact form.
TEST_F(Logs, AtLogOnErrorThePollingCommandsWriteTheirFailuresOnly) {
  writeConfiguration(loggerSection("LogOnError") + twoSimulatedBoardsForLogs());
  ASSERT_TRUE(started(start()));
  const int32_t polls[] = {CMD_ACQ_STATE, CMD_BUFFER_AVAIL_NO_SAMPLE, CMD_BUFFER_ACT_SAMPLE_POS};
  for (const int32_t command : polls) {
    int32_t value = 3;
    EXPECT_GT(api().GetParam_i32(0, command, &value), 0) << command;  // board 0 is not open
  }
  getText("driver/api", "LogType");  // succeeds: no line
  stop();
  // The start's own line aside (the simulated boards' names are not in the
  // listing), the numeric lines are the failing polls.
  std::vector<std::string> lines;
  for (const std::string& line : resultLines())
    if (line.find("Get_") != std::string::npos) lines.push_back(line);
  const char* names[] = {"CMD_ACQ_STATE", "CMD_BUFFER_AVAIL_NO_SAMPLE", "CMD_BUFFER_ACT_SAMPLE_POS"};
  ASSERT_EQ(lines.size(), std::size(names)) << commandLog();
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_TRUE(korva_test::fullMatch(lines[i], kCommandPrefix + R"(E,          Get_i32, BoardId00, )" + names[i] +
                                                    R"(, -?\d+ \(0x[0-9a-f]{8}\), ERR_BOARD_NOT_OPEN \([^)]+\))"))
        << lines[i];
  }
}

// What the developer log shows of one traced export call.
struct TraceSeen {
  bool entry = false;          // "Entering VeMaGetParamStruct_str(...) : " alone
  bool exit = false;           // "... exiting VeMaGetParamStruct_str."
  bool entryWithCall = false;  // the entry text in front of the "Call" record
};

TraceSeen traceOfGetText(const std::string& log) {
  TraceSeen seen;
  for (const std::string& line : linesOf(log)) {
    std::size_t at = line.find("Entering VeMaGetParamStruct_str( const char* Target = 'driver/api'");
    if (at != std::string::npos) {
      if (line.size() >= 4 && line.compare(line.size() - 4, 4, ") : ") == 0) seen.entry = true;
      if (line.size() >= 8 && line.compare(line.size() - 8, 8, ") : Call") == 0) seen.entryWithCall = true;
    }
    if (line.find("... exiting VeMaGetParamStruct_str.") != std::string::npos) seen.exit = true;
  }
  return seen;
}

// The export's scope has trace level 3: its entry line prints at once at
// LogKernelCalls and LogFuncCalls. At LogDeveloperDebug and LogCommand the
// frame's "Call" record carries the entry text that was kept back, and a
// scope whose entry text was built ends with its exit line.
struct TraceCase {
  const char* level;
  bool entry;          // "Entering ...( ... ) : " as a line of its own
  bool exit;           // "... exiting VeMaGetParamStruct_str."
  bool entryWithCall;  // "Entering ...( ... ) : Call"
};

const TraceCase kTraceCases[] = {
    {"LogKernelCalls", true, true, false},    {"LogFuncCalls", true, true, false},
    {"LogDeveloperDebug", false, true, true}, {"LogCommand", false, true, true},
    {"LogOnWarning", false, false, false},    {"LogOnError", false, false, false},
    {"LogOff", false, false, false},
};

class LogTraces : public Logs {
 protected:
  // One string get, the stop, and the trace records it left at the level.
  void expectTraceOfOneCall(const TraceCase& c) {
    getText("driver/api", "LogType");
    stop();
    TraceSeen seen = traceOfGetText(developerLog());
    EXPECT_EQ(seen.entry, c.entry) << c.level;
    EXPECT_EQ(seen.exit, c.exit) << c.level;
    EXPECT_EQ(seen.entryWithCall, c.entryWithCall) << c.level;
    std::filesystem::remove_all(logFolder());
  }
};

TEST_F(LogTraces, TheTraceRecordsOfAnExportAppearAtTheTraceLevelsOnly) {
  for (const TraceCase& c : kTraceCases) {
    writeConfiguration(loggerSection(c.level) + kNoBoards);
    ASSERT_TRUE(started(start())) << c.level;
    expectTraceOfOneCall(c);
  }
}

TEST_F(LogTraces, TheLevelSetThroughTheApiPropertyTakesEffectAtTheNextCall) {
  for (const TraceCase& c : kTraceCases) {
    writeConfiguration(loggerSection("LogOff") + kNoBoards);
    ASSERT_TRUE(started(start())) << c.level;
    ASSERT_EQ(setText("driver/api", "LogLevel", c.level), 0) << c.level;
    expectTraceOfOneCall(c);
  }
}

TEST_F(Logs, TheDeprecatedChannelPropertyExportsWriteNothing) {
  writeConfiguration(loggerSection("LogKernelCalls") + kNoBoards);
  ASSERT_TRUE(started(start()));
  EXPECT_EQ(api().SetChannelPropCAN(), ERR_FUNCTION_DEPRECATED);
  stop();
  EXPECT_TRUE(linesWith(commandLog(), "ChannelProp").empty());
  EXPECT_TRUE(linesWith(developerLog(), "ChannelProp").empty());
}

}  // namespace
}  // namespace korva_host
