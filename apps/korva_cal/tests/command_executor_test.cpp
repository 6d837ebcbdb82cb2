// The executor over the assembled library on two simulated boards: what
// goes to the library, what goes to the measurement (a recording double,
// and the pending form until the measurement exists), the reload, the
// waits, versions and the relay commands without a relay module.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "cal_log.h"
#include "korva_cal/command_executor_impl.h"
#include "korva_cal/e2prom_backup.h"
#include "korva_cal/korva_access.h"
#include "local_library.h"
#include "node_test_support.h"
#include "vmpxi_api_codes.h"

namespace korva_cal_test {
namespace {

using namespace korva_cal;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

class RecordingMeasurement : public IfCalMeasurement {
 public:
  std::vector<std::string> calls;
  std::int32_t result = 0;

  std::int32_t startBoards(int mode) override { return note("startBoards " + std::to_string(mode)); }
  std::int32_t stopBoards() override { return note("stopBoards"); }
  void setBoardId(int board) override { note("setBoardId " + std::to_string(board)); }
  std::int32_t setupMeasurement() override { return note("setupMeasurement"); }
  std::int32_t parameterUpdated(int code, int value) override {
    return note("parameterUpdated " + std::to_string(code) + " " + std::to_string(value));
  }
  std::int32_t setAvgBlockCount(int board, int count) override {
    return note("setAvgBlockCount " + std::to_string(board) + " " + std::to_string(count));
  }
  std::int32_t setFilterPoints(int board, int points) override {
    return note("setFilterPoints " + std::to_string(board) + " " + std::to_string(points));
  }
  std::int32_t setFilterTrigger(double trigger) override { return note("setFilterTrigger " + std::to_string(trigger)); }
  // Results exist once valid is set; the stored check texts live in checks.
  bool valid = false;
  std::map<std::string, std::string> checks;
  std::int32_t resultText(int board, const std::string& channel, const std::string& keyword,
                          std::string& text) override {
    note("resultText " + std::to_string(board) + " " + channel + " " + keyword);
    if (!valid) return 515;
    text = keyword + " of " + channel;
    return 0;
  }
  std::int32_t evaluateHardwareCheck(const std::string& document, bool& passed) override {
    checks["BRDNAME"] = document;
    passed = document.find("Passed=\"True\"") != std::string::npos;
    return note("evaluateHardwareCheck");
  }
  std::int32_t hardwareCheckText(const std::string& checkTarget, std::string& text) override {
    const auto found = checks.find(checkTarget == "BrdName" ? "BRDNAME" : checkTarget);
    text = found == checks.end() ? "empty" : found->second;
    return note("hardwareCheckText " + checkTarget);
  }
  std::int32_t clearHardwareChecks() override {
    checks.clear();
    return note("clearHardwareChecks");
  }
  std::int32_t runInternalTest(int board, const std::string& test) override {
    note("runInternalTest " + std::to_string(board) + " " + test);
    return test == "KORVA-6716-BASE_BASECP" ? result : 1;
  }

 private:
  std::int32_t note(std::string call) {
    calls.push_back(std::move(call));
    return result;
  }
};

class ExecutorTest : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openLocalLibrary(*access_));
    paths_["DefaultE2PromBackup"] = backups().string();
    std::filesystem::create_directories(backups());
  }
  void TearDown() override {
    access_->releaseBackend();
    DeviceLibraryTest::TearDown();
  }
  KorvaCalCommandExecutor executor(std::shared_ptr<IfCalMeasurement> measurement, bool relaySupport = false) {
    return KorvaCalCommandExecutor(access_, nullptr, relaySupport, std::move(measurement),
                                   VersionInfo{"8.3.1 [c]", "api 1", "driver 1"}, paths_);
  }

  std::filesystem::path backups() const { return root() / "E2PromBackups"; }

  std::shared_ptr<KorvaAccess> access_ = std::make_shared<KorvaAccess>();
  std::map<std::string, std::string> paths_ = {{"DefaultE2PromBackup", (root() / "E2PromBackups").string()}};
  std::shared_ptr<RecordingMeasurement> measurement_ = std::make_shared<RecordingMeasurement>();
};

TEST_F(ExecutorTest, TheServersOwnCodesGoToTheMeasurementAndTheRestToTheLibrary) {
  auto run = executor(measurement_);
  const struct {
    std::int32_t code;
    std::int32_t value;
    std::vector<std::string> calls;
  } cases[] = {
      {4, 0, {"startBoards 0"}},
      {5, 0, {"stopBoards"}},
      {16, 0, {"setBoardId 1", "setupMeasurement"}},
      {40961, 8, {"setAvgBlockCount 1 8"}},
      {40962, 5, {"setFilterPoints 1 5"}},
      {40963, 3, {"setFilterTrigger 3.000000"}},
      {18, 0, {"parameterUpdated 18 0"}},
      {23, 0, {"parameterUpdated 23 0"}},
      {263, 100, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    measurement_->calls.clear();
    measurement_->result = 0;
    EXPECT_EQ(run.executeSetIntCommand32(commands::VeMaSetParam_i32, 1, c.code, c.value), 0);
    EXPECT_EQ(measurement_->calls, c.calls);
  }
  // The measurement's result is the answer: no library call stands in for it.
  measurement_->result = 515;
  EXPECT_EQ(run.executeSetIntCommand32(commands::VeMaSetParam_i32, 0, 4, 0), 515);
}

TEST_F(ExecutorTest, AnUpdateIsReportedToTheMeasurementAlsoWhenTheLibraryRefusedIt) {
  auto run = executor(measurement_);
  const std::int32_t refused = run.executeSetIntCommand32(commands::VeMaSetParam_i32, 7, 23, 4);
  EXPECT_NE(refused, 0) << "board 7 does not exist";
  EXPECT_EQ(refused, access_->setParam_i32(7, 23, 4));
  EXPECT_EQ(measurement_->calls, (std::vector<std::string>{"parameterUpdated 23 4"}));
  // The 64-bit form knows no server codes.
  measurement_->calls.clear();
  EXPECT_EQ(run.executeSetIntCommand64(commands::VeMaSetParam_i64, 0, 4, 0), access_->setParam_i64(0, 4, 0));
  EXPECT_TRUE(measurement_->calls.empty());
}

TEST_F(ExecutorTest, TheReloadStopsReopensAndAnswersTheOpen) {
  CalLog log;
  auto run = executor(measurement_);
  const auto start = Clock::now();
  EXPECT_EQ(run.executeSetIntCommand32(commands::VeMaSetParam_i32, 0, 40960, 0), 0);
  EXPECT_GE(Clock::now() - start, 100ms);
  EXPECT_EQ(measurement_->calls, (std::vector<std::string>{"stopBoards"}));
  EXPECT_EQ(log.find("CMD STAT HW OPEN: "), std::vector<std::string>{"CMD STAT HW OPEN: 0"});
  EXPECT_EQ(access_->getBoardCount(), 2);
  std::string answer;
  EXPECT_EQ(run.executeGetStrCommand(commands::VeMaGetParamStruct_str, "BoardID1", "boardname", "", answer), 0);
  EXPECT_EQ(answer, korvanet_test::directRead("BoardID1", "boardname"));
}

TEST_F(ExecutorTest, SimpleAndOneArgumentCommands) {
  // A wrong wait here would take at least 150 s (MS_WAIT 150 taken as
  // seconds) or a refused wait's length (600 s and more): half the shortest
  // of them tells a wait that was not taken from one that was.
  constexpr auto kNoLongWait = 75s;
  auto run = executor(measurement_);
  const struct {
    commands::CMD cmd;
    std::int32_t arg;
    std::int32_t code;
    std::string answer;
    std::chrono::milliseconds atLeast;
  } cases[] = {
      {commands::VersionCALSERVER, 0, 0, "8.3.1 [c]", 0ms},
      {commands::VersionAPI, 0, 0, "api 1", 0ms},
      {commands::ScriptEnd, 0, -2, "", 0ms},
      {commands::PIL_GetInfo, 0, 0,
       "Pickering PIL: support disabled (enable in Settings -> \"Pickering PXI Relay Module\", with \"-e 1\", or "
       "\"EnablePickering=true\" in settings.ini)",
       0ms},
      {commands::MS_WAIT, 150, 0, "", 150ms},
      {commands::MS_WAIT, -5, 0, "", 0ms},
      {commands::MS_WAIT, 600001, -1, "MS_WAIT 600001 refused: longer than 600000 ms", 0ms},
      {commands::MS_WAIT, 2147483647, -1, "MS_WAIT 2147483647 refused: longer than 600000 ms", 0ms},
      {commands::PIL_InterlockGet, 2, -1, "Pickering PIL not initialized", 0ms},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.cmd) + " " + std::to_string(c.arg));
    std::string answer;
    const auto start = Clock::now();
    const std::int32_t code = c.cmd == commands::MS_WAIT || c.cmd == commands::PIL_InterlockGet
                                  ? run.executeCommandArg1(c.cmd, c.arg, answer)
                                  : run.executeSimpleCommand(c.cmd, answer);
    const auto took = Clock::now() - start;
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(answer, c.answer);
    EXPECT_GE(took, c.atLeast);
    EXPECT_LT(took, c.atLeast + kNoLongWait);
  }
  std::string answer = "x";
  EXPECT_EQ(executor(measurement_, true).executeSimpleCommand(commands::PIL_GetInfo, answer), 0);
  EXPECT_EQ(answer, "Pickering PIL: not initialized");
  EXPECT_EQ(run.executeGetIntCommand32(commands::PIL_SwitchGet, 3, 4, answer), -1);
  EXPECT_EQ(answer, "0");
  EXPECT_EQ(run.executeSetIntCommand32(commands::PIL_SwitchSet, 1, 2, 3), -1);
}

TEST_F(ExecutorTest, WhileTheMeasurementIsPendingItsCommandsAnswer100011AndEachNameIsLoggedOnce) {
  CalLog log;
  auto run = executor(std::make_shared<PendingCalMeasurement>());
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(run.executeSetIntCommand32(commands::VeMaSetParam_i32, 1, 16, 0), ERR_FUNCTION_NOT_IMPLEMENTED);
    EXPECT_EQ(run.executeSetIntCommand32(commands::VeMaSetParam_i32, 0, 4, 0), ERR_FUNCTION_NOT_IMPLEMENTED);
  }
  EXPECT_EQ(log.find("IfCalMeasurement::setupMeasurement").size(), 1u);
  EXPECT_EQ(log.find("IfCalMeasurement::setBoardId").size(), 1u);
  EXPECT_EQ(log.find("IfCalMeasurement::startBoards").size(), 1u);
}

std::vector<std::string> filesIn(const std::filesystem::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

std::string contentOf(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(ExecutorTest, BackupFilesTakeTheLibrarysDocumentAndNeverReplaceOne) {
  auto run = executor(measurement_);
  const std::string document = korvanet_test::directRead("BoardId1", "BaseEEprom");
  const std::string name = e2PromBackupName("BaseEEprom", document);
  ASSERT_FALSE(name.empty()) << "the board's document parses";
  std::string answer = "x";
  EXPECT_EQ(run.executeGetStrCommand(commands::VeMaGetParamStruct_str, "BoardId1", "BaseEEPromFile", "", answer), 0);
  EXPECT_EQ(answer, "");
  EXPECT_EQ(filesIn(backups()), std::vector<std::string>{name});
  EXPECT_EQ(contentOf(backups() / name), document + "\n");
  // The second keeps the first, the pre-calibration copy.
  EXPECT_EQ(run.executeGetStrCommand(commands::VeMaGetParamStruct_str, "BoardId1", "BaseEEPromFile", "", answer), 0);
  const std::string second = name.substr(0, name.size() - 4) + "_1.xml";
  EXPECT_EQ(filesIn(backups()), (std::vector<std::string>{name, second}));

  const struct {
    const char* item;
    const char* value;
    std::int32_t code;
  } given[] = {
      {"boardpropertiesfile", "props.txt", 0},
      {"BoardPropertiesFile", "props.txt", ERR_INTERNAL_ERROR},  // taken
      {"BaseEEPromFile", "../x.xml", ERR_INTERNAL_ERROR},
      {"BaseEEPromFile", "sub/x.xml", ERR_INTERNAL_ERROR},
      {"BaseEEPromFile", "C:x.xml", ERR_INTERNAL_ERROR},
      {"BaseEEPromFile", "a\\x.xml", ERR_INTERNAL_ERROR},
  };
  for (const auto& g : given) {
    SCOPED_TRACE(std::string(g.item) + " " + g.value);
    answer.clear();
    EXPECT_EQ(run.executeGetStrCommand(commands::VeMaGetParamStruct_str, "BoardId0", g.item, g.value, answer), g.code);
    EXPECT_EQ(answer, g.value);
  }
  EXPECT_EQ(filesIn(backups()), (std::vector<std::string>{name, second, "props.txt"}));
  EXPECT_FALSE(std::filesystem::exists(root() / "x.xml"));
  EXPECT_EQ(contentOf(backups() / "props.txt"), korvanet_test::directRead("BoardId0", "BoardProperties") + "\n");

  // Without a backup folder nothing is written.
  auto noFolder = KorvaCalCommandExecutor(access_, nullptr, false, measurement_, VersionInfo{}, {});
  EXPECT_EQ(noFolder.executeGetStrCommand(commands::VeMaGetParamStruct_str, "BoardId0", "BaseEEPromFile", "", answer),
            ERR_INTERNAL_ERROR);
}

TEST(BackupName, NameAndSerialComeFromTheDocumentWithoutPathCharacters) {
  const struct {
    const char* document;
    const char* name;
  } cases[] = {
      {"<Board Name='4130-LV'><BoardInfo><SerialNumber>0815</SerialNumber></BoardInfo></Board>",
       "ConEEProm_4130-LV_0815.xml"},
      {"<Board Name='4130-LV'/>", "ConEEProm_4130-LV_NoSerial.xml"},
      {"<Board><BoardInfo><SerialNumber>7</SerialNumber></BoardInfo></Board>", "ConEEProm__7.xml"},
      {"<Board Name='../../etc'><BoardInfo><SerialNumber>a/b\\c:d</SerialNumber></BoardInfo></Board>",
       "ConEEProm_____etc_a_b_c_d.xml"},
      {"", ""},
      {"<Board", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(e2PromBackupName("ConEEProm", c.document), c.name) << c.document;
}

TEST_F(ExecutorTest, TheServersOwnStringItemsReachTheMeasurementAndTheOthersTheLibrary) {
  auto run = executor(measurement_);
  measurement_->checks["AI3"] = "stored";
  std::string libraryText;
  const std::int32_t libraryResult = access_->getParamStruct_Str("BoardId1/AI0", "rms", libraryText);
  const struct {
    bool get;
    const char* target;
    const char* item;
    const char* value;
    std::int32_t result;
    const char* answer;  // of a get
    std::vector<std::string> calls;
  } cases[] = {
      // Before any results the keyword answers 515 with the command's text.
      {true, "BoardId1/AI0", "MAX", "v", 515, "v", {"resultText 1 AI0 MAX"}},
      // Result keywords are case-sensitive: "rms" is the library's.
      {true, "BoardId1/AI0", "rms", "", libraryResult, libraryText.c_str(), {}},
      {true, "BoardId0", "gethwcheck", "", 0, "empty", {"hardwareCheckText BrdName"}},
      {true, "BoardId0/AI3", "GETHWCHECK", "", 0, "stored", {"hardwareCheckText AI3"}},
      {false, "BoardId2/AI0", "INTERNALTEST", "NOPE", 1, "", {"setBoardId 2", "runInternalTest 2 NOPE"}},
      {false,
       "BoardId2/AI0",
       "internaltest",
       "KORVA-6716-BASE_BASECP",
       0,
       "",
       {"setBoardId 2", "runInternalTest 2 KORVA-6716-BASE_BASECP"}},
      {false, "BoardId1/AI0", "AVG_BLOCK_COUNT", " -3x", 0, "", {"setAvgBlockCount 1 -3"}},
      {false, "BoardId3/AI0", "filter_points", "12", 0, "", {"setFilterPoints 3 12"}},
      {false, "BoardId1/AI0", "FILTER_TRIGGER", "2.5", 0, "", {"setFilterTrigger 2.500000"}},
      {false, "BoardId1/AI0", "FILTER_TRIGGER", "x", 0, "", {"setFilterTrigger 0.000000"}},
      // A count without digits would reach the measurement as 0, a divisor.
      {false, "BoardId1/AI0", "AVG_BLOCK_COUNT", "many", 100007, "", {}},
      {false, "BoardId1/AI0", "FILTER_POINTS", "", 100007, "", {}},
      {false, "BoardId1/AI0", "FILTER_POINTS", "99999999999", 100007, "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.item) + " " + c.value);
    measurement_->calls.clear();
    if (c.get) {
      std::string answer;
      EXPECT_EQ(run.executeGetStrCommand(commands::VeMaGetParamStruct_str, c.target, c.item, c.value, answer),
                c.result);
      EXPECT_EQ(answer, c.answer);
    } else {
      EXPECT_EQ(run.executeSetStrCommand(commands::VeMaSetParamStruct_str, c.target, c.item, c.value), c.result);
    }
    EXPECT_EQ(measurement_->calls, c.calls);
  }
  // With results, an unknown channel is the measurement's to answer.
  measurement_->valid = true;
  std::string answer;
  EXPECT_EQ(run.executeGetStrCommand(commands::VeMaGetParamStruct_str, "BoardId1/AI0", "FILT", "", answer), 0);
  EXPECT_EQ(answer, "FILT of AI0");
}

TEST_F(ExecutorTest, ANewHardwareCheckForgetsTheStoredTextsBeforeTheLibraryStartsIt) {
  auto run = executor(measurement_);
  measurement_->checks["BRDNAME"] = "old";
  const std::int32_t started =
      run.executeSetStrCommand(commands::VeMaSetParamStruct_str, "BoardId0", "CalibrationHardwareCheck", "");
  EXPECT_EQ(started, access_->setParamStruct_Str("BoardId0", "HardwareCheck", ""));
  EXPECT_EQ(measurement_->calls, (std::vector<std::string>{"clearHardwareChecks"}));
  std::string answer;
  EXPECT_EQ(run.executeGetStrCommand(commands::VeMaGetParamStruct_str, "BoardId0", "GETHWCHECK", "", answer), 0);
  EXPECT_EQ(answer, "empty");
}

TEST_F(ExecutorTest, FailedCheckReadsAnswerTheLibrarysCode) {
  auto run = executor(measurement_);
  // Board 7 does not exist: neither read may be answered as a success.
  for (const char* item : {"CalibrationHardwareCheck", "OffsetCompensationMeasurement"}) {
    SCOPED_TRACE(item);
    std::string answer;
    const std::int32_t result =
        run.executeGetStrCommand(commands::VeMaGetParamStruct_str, "BoardId7", item, "", answer);
    EXPECT_NE(result, 0);
    std::string direct;
    EXPECT_EQ(result,
              access_->getParamStruct_Str(
                  "BoardId7",
                  std::string(item) == "CalibrationHardwareCheck" ? "HardwareCheck" : "OffsetCompensationMeasurement",
                  direct));
  }
  EXPECT_TRUE(measurement_->calls.empty()) << "nothing to evaluate";
}

TEST(OffsetCompensation, OnlyAPassedCheckGivesTheCompensationText) {
  const struct {
    const char* document;
    std::int32_t result;
    const char* answer;
  } cases[] = {
      {"<R><Check Passed='true'/><OffsetCompensation>0.25</OffsetCompensation></R>", 0, "0.25"},
      {"<r><a><offsetcompensation>1;2</offsetcompensation></a><CHECK Passed='TRUE'/></r>", 0, "1;2"},
      {"<R><Check Passed='true'/></R>", 100010, "Passed = true"},
      {"<R><Check Passed='False'/><OffsetCompensation>1</OffsetCompensation></R>", 100010, "Passed = False"},
      {"<R><Check/><OffsetCompensation>1</OffsetCompensation></R>", 100010, "Passed = "},
      // Only the first check counts.
      {"<R><Check Passed='no'/><Check Passed='true'/><OffsetCompensation>1</OffsetCompensation></R>", 100010,
       "Passed = no"},
      {"<R><Check Passed='true'>", 100010, ""},
      {"", 100010, ""},
  };
  for (const auto& c : cases) {
    std::string text = c.document;
    EXPECT_EQ(offsetCompensationAnswer(text), c.result) << c.document;
    EXPECT_EQ(text, c.answer) << c.document;
  }
}

TEST_F(ExecutorTest, WhileTheMeasurementIsPendingItsStringItemsAnswer100011) {
  CalLog log;
  auto run = executor(std::make_shared<PendingCalMeasurement>());
  std::string answer;
  EXPECT_EQ(run.executeGetStrCommand(commands::VeMaGetParamStruct_str, "BoardId1/AI0", "MAX", "v", answer), 100011);
  EXPECT_EQ(answer, "v");
  EXPECT_EQ(run.executeGetStrCommand(commands::VeMaGetParamStruct_str, "BoardId1", "GETHWCHECK", "", answer), 100011);
  EXPECT_EQ(run.executeSetStrCommand(commands::VeMaSetParamStruct_str, "BoardId2/AI0", "INTERNALTEST", "NOPE"), 100011);
  EXPECT_EQ(run.executeSetStrCommand(commands::VeMaSetParamStruct_str, "BoardId1", "AVG_BLOCK_COUNT", "4"), 100011);
  EXPECT_EQ(log.find("IfCalMeasurement::resultText is pending").size(), 1u);
  EXPECT_EQ(log.find("IfCalMeasurement::runInternalTest is pending").size(), 1u);
}

// The measurement fills the pending form; its own test checks that the
// list leaves nothing of it pending.
TEST(PendingMeasurement, TheCheckedInListNamesOnlyOperationsOfThePendingForm) {
  std::ifstream list(KORVA_CAL_PENDING_SEAMS);
  ASSERT_TRUE(list) << KORVA_CAL_PENDING_SEAMS;
  std::vector<std::string> listed;
  for (std::string line; std::getline(list, line);)
    if (line.rfind("IfCalMeasurement::", 0) == 0) listed.push_back(line);
  std::vector<std::string> unfilled;
  for (const std::string& operation : PendingCalMeasurement::operations())
    unfilled.push_back("IfCalMeasurement::" + operation);
  for (const std::string& name : listed)
    EXPECT_NE(std::find(unfilled.begin(), unfilled.end(), name), unfilled.end()) << name;
  // Every operation of the pending form answers or logs as pending.
  CalLog log;
  PendingCalMeasurement pending;
  pending.startBoards(0);
  pending.stopBoards();
  pending.setBoardId(0);
  pending.setupMeasurement();
  pending.parameterUpdated(23, 0);
  pending.setAvgBlockCount(0, 1);
  pending.setFilterPoints(0, 1);
  pending.setFilterTrigger(1);
  std::string text;
  bool passed = false;
  pending.resultText(0, "AI0", "MAX", text);
  pending.evaluateHardwareCheck("", passed);
  pending.hardwareCheckText("BrdName", text);
  pending.clearHardwareChecks();
  pending.runInternalTest(0, "");
  for (const std::string& name : unfilled) EXPECT_EQ(log.find(name + " is pending").size(), 1u) << name;
}

}  // namespace
}  // namespace korva_cal_test
