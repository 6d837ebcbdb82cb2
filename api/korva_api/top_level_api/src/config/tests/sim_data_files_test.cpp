#include <gtest/gtest.h>

#include "BoardProp.h"
#include "EnclosureSetup.h"
#include "KorvaBoardMgr.h"
#include "SimDataFiles.h"
#include "SimulationInfo.h"
#include "config_test_support.h"
#include "korva_test/captured_dev_log.h"

namespace {

using SimDataFilesTest = ConfigFixture;

const std::string kGga = "$GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,,*47";

// A sentence with its checksum made right.
std::string sentence(const std::string& body) {
  unsigned checksum = 0;
  for (char c : body) checksum ^= static_cast<unsigned char>(c);
  char tail[8];
  std::snprintf(tail, sizeof tail, "*%02X", checksum);
  return "$" + body + tail;
}

TEST_F(SimDataFilesTest, SentenceChecks) {
  struct Case {
    std::string text;
    bool valid;
  } cases[] = {
      {kGga, true},
      {"  " + kGga + "\r", true},
      {kGga.substr(0, kGga.size() - 2) + "48", false},  // wrong checksum
      {kGga.substr(0, kGga.size() - 2) + "4G", false},  // no hexadecimal checksum
      {"$GPGGA*56", false},                             // too short
      {sentence(std::string(88, 'A')), false},          // 91 characters
      {kGga.substr(1), false},                          // no "$"
  };
  for (const Case& c : cases) EXPECT_EQ(isValidNmeaSentence(c.text), c.valid) << c.text;
  EXPECT_EQ(kGga.size(), 65u);
}

TEST_F(SimDataFilesTest, TimeOfDayOfTimedTypesOnly) {
  uint64_t key = 0;
  ASSERT_TRUE(getNmeaTimeOfDay(kGga, key, 1000));
  EXPECT_EQ(key, (12 * 3600 + 35 * 60 + 19) * 1000u);
  ASSERT_TRUE(getNmeaTimeOfDay(sentence("GPRMC,000001.25,A"), key, 1000));
  EXPECT_EQ(key, 1250u);
  EXPECT_FALSE(getNmeaTimeOfDay(sentence("GPGSV,3,1,11"), key, 1000));
  EXPECT_FALSE(getNmeaTimeOfDay(sentence("GPGGA,12x519,1"), key, 1000));
}

// A seconds field of dozens of digits is a time no key holds: the sentence
// has no time of day, and the grouping refuses it like an invalid one.
TEST_F(SimDataFilesTest, SecondsBeyondAnyKeyAreRefused) {
  const std::string huge = sentence("GPGGA,1235" + std::string(60, '9') + ",1");
  ASSERT_TRUE(isValidNmeaSentence(huge));
  uint64_t key = 7;
  EXPECT_FALSE(getNmeaTimeOfDay(huge, key, 1000));
  const std::string rmc = sentence("GPRMC,123519,A");
  auto groups = groupNmeaSentencesByTime({rmc, huge}, true, 1000);
  ASSERT_EQ(groups.size(), 1u);
  EXPECT_EQ(groups.begin()->second, std::vector<std::string>{rmc});
  EXPECT_EQ(groupNmeaSentencesByTime({rmc, huge}, false, 1000).begin()->second, (std::vector<std::string>{rmc, huge}));
}

TEST_F(SimDataFilesTest, SentencesGroupByTimeAndShift) {
  std::string rmc1 = sentence("GPRMC,123519,A"), gsv = sentence("GPGSV,3,1,11"), gga1 = sentence("GPGGA,123519,1");
  std::string rmc2 = sentence("GPRMC,123520,A"), bad = "$GPRMC,123521,A*00";
  auto groups = groupNmeaSentencesByTime({gsv, rmc1, gsv, gga1, bad, rmc2}, true, 1000);
  ASSERT_EQ(groups.size(), 2u);
  auto shifted = shiftTimeKeys(groups, 0);
  ASSERT_EQ(shifted.count(0), 1u);
  EXPECT_EQ(shifted[0], (std::vector<std::string>{gsv, rmc1, gsv, gga1}));
  EXPECT_EQ(shifted[1000], std::vector<std::string>{rmc2});
  EXPECT_EQ(shiftTimeKeys(groups, 5000).begin()->first, 5000u);

  // Keys follow the time of day: a time that comes back adds to its step.
  auto back = groupNmeaSentencesByTime({rmc2, rmc1, rmc2}, true, 1000);
  EXPECT_EQ(back.begin()->second, std::vector<std::string>{rmc1});
  EXPECT_EQ(back.rbegin()->second, (std::vector<std::string>{rmc2, rmc2}));
}

TEST_F(SimDataFilesTest, TimedLines) {
  std::string zda = sentence("GPZDA,201530.00,04,07,2002,00,00");
  struct Case {
    std::string line;
    bool taken;
  } cases[] = {
      {"1000 0 " + zda, true},         {"1000 0\t" + zda, false},  // a tab is no separator: two pieces
      {"1000 0 " + zda + " x", false}, {"1000 " + zda, false},    {"0 5 $nonsense", false}, {"7 5 $nonsense", true},
  };
  for (const Case& c : cases) {
    std::vector<TimedUartRecord> records;
    EXPECT_EQ(parseTimedUartLine(c.line, records), c.taken) << c.line;
  }
  std::vector<TimedUartRecord> records;
  ASSERT_TRUE(parseTimedUartLine("12x 34 " + zda, records));
  EXPECT_EQ(records[0], (TimedUartRecord{12, 34, zda + "\n"}));
}

TEST_F(SimDataFilesTest, LongTimedRecordsAreSplitSoPlaybackNeverStalls) {
  std::string text(150, 'x');
  auto split = splitTimedUartRecords({{5, 100, text}, {6, 900, "short"}}, 64);
  ASSERT_EQ(split.size(), 4u);
  EXPECT_EQ(split[0], (TimedUartRecord{5, 100, text.substr(0, 64)}));
  EXPECT_EQ(split[1], (TimedUartRecord{5, 228, text.substr(64, 64)}));
  EXPECT_EQ(split[2], (TimedUartRecord{5, 356, text.substr(128)}));
  EXPECT_EQ(split[3].text, "short");
}

TEST_F(SimDataFilesTest, UartFileOfSentencesKeepsGoodLinesOnly) {
  std::string rmc1 = sentence("GPRMC,123519,A"), rmc2 = sentence("GPRMC,123520,A");
  writeFile(dataFolder(), "gps.nmea", rmc1 + "\r\n\nno dollar here\n" + rmc1.substr(0, 20) + "*00\n" + rmc2 + "\n");
  BoardSimulationInfo& entry = *getBoardMgr().getSimulationInfo(0);
  entry.nmeaDataFile = "gps.nmea";
  entry.nmeaStartTime = 2000;
  ASSERT_EQ(extractUARTData(0), 0);
  EXPECT_TRUE(entry.uartDataReady);
  EXPECT_DOUBLE_EQ(entry.timeUnitsPerSecond, 1000.0);
  ASSERT_EQ(entry.nmeaTimeSteps.size(), 2u);
  EXPECT_EQ(entry.nmeaTimeSteps.at(2000), std::vector<std::string>{rmc1});
  EXPECT_EQ(entry.nmeaTimeSteps.at(3000), std::vector<std::string>{rmc2});
}

TEST_F(SimDataFilesTest, TimedRecordsWinOverSentences) {
  std::string zda = sentence("GPZDA,201530.00,04,07,2002,00,00");
  writeFile(root() / "files", "uart.txt", "1000 0 " + zda + "\n" + zda + "\n2000 1000 " + zda + "\n");
  BoardSimulationInfo& entry = *getBoardMgr().getSimulationInfo(1);
  entry.nmeaDataFile = (root() / "files" / "uart.txt").string();
  ASSERT_EQ(extractUARTData(1), 0);
  EXPECT_TRUE(entry.uartDataReady);
  EXPECT_TRUE(entry.nmeaTimeSteps.empty());
  ASSERT_EQ(entry.timedUartRecords.size(), 2u);
  EXPECT_EQ(entry.timedUartRecords[1].receptionTime, 1000u);
}

// A line whose time lies beyond what the replay holds in microseconds is
// skipped, with one warning naming the file and the line; the other lines
// are read as ever. A time of 890 000 000 000 000 s (seconds field
// 890000000000000) is a key that fits, but 8.9e20 us do not.
TEST_F(SimDataFilesTest, TimesBeyondTheReplayAreSkippedWithTheirLine) {
  const std::string rmc = sentence("GPRMC,123519,A"), zda = sentence("GPZDA,201530.00,04,07,2002,00,00");
  const std::string far = sentence("GPRMC,0000890000000000000,A");
  uint64_t key = 0;
  ASSERT_TRUE(getNmeaTimeOfDay(far, key, 1000));
  ASSERT_EQ(key, 890000000000000000u);
  const std::string latest = std::to_string(kMaxUartReplayTimeUs);
  const std::string beyond = std::to_string(kMaxUartReplayTimeUs + 1);
  struct Case {
    const char* what;
    std::string text;
    int64_t startTime;
    std::size_t steps, records;  // what is read
    std::vector<int> skippedLines;
  };
  const Case cases[] = {
      {"a sentence far in time", rmc + "\n" + far + "\n", 0, 1, 0, {2}},
      {"a start time that moves the sentences beyond", rmc + "\n\n" + rmc + "\n", 4611686018427388, 0, 0, {1, 3}},
      {"a start time just below", rmc + "\n", 4611686018427387 - 45319000, 1, 0, {}},
      {"a reception time beyond", "1000 0 " + zda + "\n2000 " + beyond + " " + zda + "\n", 0, 0, 1, {2}},
      {"a time stamp beyond", beyond + " 0 " + zda + "\n2000 1000 " + zda + "\n", 0, 0, 1, {1}},
      {"the latest times", latest + " " + latest + " " + zda + "\n", 0, 0, 1, {}},
  };

  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeFile(dataFolder(), "far.nmea", c.text);
    BoardSimulationInfo& entry = *getBoardMgr().getSimulationInfo(0);
    entry.nmeaDataFile = "far.nmea";
    entry.nmeaStartTime = c.startTime;
    entry.timedUartRecords.clear();
    korva_test::CapturedDevLog log(LogOnWarning);
    ASSERT_EQ(extractUARTData(0), 0);
    EXPECT_EQ(entry.nmeaTimeSteps.size(), c.steps);
    EXPECT_EQ(entry.timedUartRecords.size(), c.records);
    EXPECT_EQ(entry.uartDataReady, c.steps + c.records != 0);
    const std::vector<std::string> texts = log.texts();
    ASSERT_EQ(texts.size(), c.skippedLines.size()) << log.all();
    for (std::size_t i = 0; i < texts.size(); ++i)
      EXPECT_NE(texts[i].find("UART data file 'far.nmea' line " + std::to_string(c.skippedLines[i]) + ":"),
                std::string::npos)
          << texts[i];
  }
}

TEST_F(SimDataFilesTest, CanFileSkipsLinesThatDoNotParse) {
  writeFile(dataFolder(), "can.txt", "0x123 0.5 11\r\ngarbage\n0x7ff 1.0\n");
  BoardSimulationInfo& entry = *getBoardMgr().getSimulationInfo(0);
  entry.canDataFile = "can.txt";
  ASSERT_EQ(installConnectorBlock(0), 0);
  EXPECT_TRUE(entry.canDataReady);
  ASSERT_EQ(entry.canFrames.size(), 2u);
  EXPECT_EQ(entry.canFrames[1].id, 0x7FFu);

  writeFile(dataFolder(), "can.txt", "garbage\n");
  ASSERT_EQ(extractCANData(0), 0);
  EXPECT_FALSE(entry.canDataReady);
  entry.canDataFile = "missing.txt";
  ASSERT_EQ(extractCANData(0), 0);
  EXPECT_TRUE(entry.canFrames.empty());
}

TEST_F(SimDataFilesTest, ConnectorBlockWithoutDataFileIsReady) {
  BoardSimulationInfo& entry = *getBoardMgr().getSimulationInfo(0);
  entry.connectorBlock = "XK27R";
  ASSERT_EQ(installConnectorBlock(0), 0);
  EXPECT_TRUE(entry.uartDataReady);
  EXPECT_EQ(g_boardProps[0].UpdateState.BoardPresent, 1u) << "the board record is installed";
}

}  // namespace
