// Simulation data files of simulated boards:
// the CAN frame file named by "CANDataFile" is read line by line when the
// board is installed; valid frame lines load, other lines are reported in
// the developer log at LogDeveloperDebug and more verbose. The NMEA and
// timed UART files of "NMEADataFile" are read silently.
#include <fstream>

#include "HostLibrary.h"

namespace korva_host {
namespace {

namespace fs = std::filesystem;

std::string bytes(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += " " + std::to_string(10 + i % 90);
  return text;
}

// Lines of the CAN frame text, each with its own identifier so that reports can be
// told apart.
struct CanLine {
  std::string text;
  bool valid;
};
const std::vector<CanLine> kCanLines = {
    {"0x123 0.5 11 22 33", true},
    {"0X1FFFFFFF* 12,25 aA", true},
    {"0x7ff*~ 3", true},
    {"0x10 1 A", true},
    {"0x11\t1\t0B", true},  // tabs are separators
    {"0x12 7" + bytes(64), true},
    {"0x13 1 ABC", false},  // three hexadecimal digits
    {"0x14 7" + bytes(65), false},
    {" 0x15 0.5", false},  // blank at the start
    {"0x16 0.5 ", false},  // blank at the end
    {"17 0.5", false},     // no 0x prefix
    {"0x123456789 0.5", false},
    {"0x18~* 3", false},  // the marks in the wrong order
    {"0x19 .5", false},   // the time stamp begins with the separator
    {"0x1A 1.5.2", false},
    {"0x1B * 0.5", false},  // a blank between identifier and star
};

std::string reportOf(const std::string& line) { return "std::string line = '" + line + "',"; }

class SimulationDataFiles : public HostTest {
 protected:
  // One simulated CAN board whose CANDataFile is `file`, started at `level`.
  Start startWithCanFile(const std::string& file, const std::string& level = "LogDeveloperDebug") {
    writeConfiguration(loggerSection(level) +
                       simulatedBoards({"<KEY BaseModel='82000001'/><CANDataFile>" + file + "</CANDataFile>"}));
    return start();
  }
  static std::string fileOf(const std::vector<CanLine>& lines, bool valid, const char* lineEnd = "\n") {
    std::string text;
    for (const CanLine& line : lines)
      if (line.valid == valid) text += line.text + lineEnd;
    return text;
  }
  std::vector<std::string> canReports() const { return linesWith(developerLog(), "Unable to CAN-Parse"); }
};

TEST_F(SimulationDataFiles, ValidCanLinesLoadWithoutAnyReport) {
  writeDataFile("can_valid.txt", fileOf(kCanLines, true));
  Start s = startWithCanFile("can_valid.txt");
  EXPECT_TRUE(started(s));
  EXPECT_EQ(s.boards, -1);
  stop();
  const std::vector<std::string> reports = canReports();
  EXPECT_TRUE(reports.empty()) << reports.size() << " reports, the first: " << reports.front();
}

TEST_F(SimulationDataFiles, LinesWithCarriageReturnAndLineFeedLoadLikeTheOthers) {
  writeDataFile("can_crlf.txt", fileOf(kCanLines, true, "\r\n"));
  ASSERT_TRUE(started(startWithCanFile("can_crlf.txt")));
  stop();
  EXPECT_TRUE(canReports().empty());
}

TEST_F(SimulationDataFiles, EachLineThatIsNoFrameIsReportedAndTheOthersAreNot) {
  std::string text;
  for (const CanLine& line : kCanLines) text += line.text + "\n";
  writeDataFile("can_mixed.txt", text);
  ASSERT_TRUE(started(startWithCanFile("can_mixed.txt")));
  stop();
  const std::string log = developerLog();
  for (const CanLine& line : kCanLines) {
    bool reported = false;
    for (const std::string& report : linesWith(log, "Unable to CAN-Parse"))
      if (report.find(reportOf(line.text)) != std::string::npos) reported = true;
    EXPECT_EQ(reported, !line.valid) << "'" << line.text << "'";
  }
}

TEST_F(SimulationDataFiles, UnparsableLinesAreReportedOnlyAtLogDeveloperDebugAndMoreVerbose) {
  struct Case {
    const char* level;
    bool reported;
  } cases[] = {{"LogKernelCalls", true}, {"LogFuncCalls", true}, {"LogDeveloperDebug", true},
               {"LogCommand", false},    {"LogOnError", false},  {"LogOff", false}};
  writeDataFile("can_invalid.txt", fileOf(kCanLines, false));
  for (const Case& c : cases) {
    ASSERT_TRUE(started(startWithCanFile("can_invalid.txt", c.level))) << c.level;
    stop();
    EXPECT_EQ(!linesWith(developerLog(), reportOf("0x13 1 ABC")).empty(), c.reported) << c.level;
    fs::remove_all(logFolder());
  }
}

TEST_F(SimulationDataFiles, TheDataFileIsFoundByAbsolutePathOrBelowTheDataFolder) {
  const std::string invalid = "0x13 1 ABC\n";
  writeDataFile("can/relative.txt", invalid);
  ASSERT_TRUE(started(startWithCanFile("can/relative.txt")));
  stop();
  EXPECT_FALSE(linesWith(developerLog(), reportOf("0x13 1 ABC")).empty()) << "read from the data folder";
  fs::remove_all(logFolder());

  fs::path elsewhere = root() / "elsewhere" / "absolute.txt";
  fs::create_directories(elsewhere.parent_path());
  std::ofstream(elsewhere) << invalid;
  ASSERT_TRUE(started(startWithCanFile(elsewhere.string())));
  stop();
  EXPECT_FALSE(linesWith(developerLog(), reportOf("0x13 1 ABC")).empty()) << "read by its absolute path";
}

TEST_F(SimulationDataFiles, AMissingDataFileLoadsNothingAndTheBoardStillStarts) {
  Start s = startWithCanFile("no_such_file.txt");
  EXPECT_TRUE(started(s));
  EXPECT_EQ(s.boards, -1);
  stop();
  EXPECT_TRUE(canReports().empty());
}

TEST_F(SimulationDataFiles, NmeaAndTimedUartFilesAreReadSilently) {
  // Valid, invalid (checksum 48 instead of 47, no hexadecimal checksum) and
  // timed lines; nothing of them reaches any log (the NMEA checks write to
  // the "GPS_UTILS" channel, which no logger serves).
  const std::string nmea =
      "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47\n"
      "$GPGGA,123520,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*48\n"
      "$GPZZZ,1,2,3*QQ\n"
      "no sentence at all\n";
  const std::string timed = "1000 0 $GPZDA,123519,17,12,2026,00,00*4A\n7 5 $GPQQQ\n0 5 $GPQQQ\n";
  writeDataFile("gnss.nmea", nmea);
  writeDataFile("gnss_timed.txt", timed);
  writeConfiguration(loggerSection("LogKernelCalls") +
                     simulatedBoards({"<KEY BaseModel='82000001'/><NMEADataFile>gnss.nmea</NMEADataFile>"
                                      "<NMEAStartTime>1.5</NMEAStartTime>",
                                      "<KEY BaseModel='82000001'/><NMEADataFile>gnss_timed.txt</NMEADataFile>"}));
  Start s = start();
  EXPECT_TRUE(started(s));
  EXPECT_EQ(s.boards, -2);
  stop();
  for (const char* text : {"$GPGGA", "$GPZZZ", "no sentence", "$GPZDA", "$GPQQQ"}) {
    EXPECT_TRUE(linesWith(developerLog(), text).empty()) << text;
    EXPECT_TRUE(linesWith(commandLog(), text).empty()) << text;
  }
}

}  // namespace
}  // namespace korva_host
