// A calibrator's measurement over the serial line: a pseudo-terminal linked
// as COM1 whose peer sends the protocol lines, the server's worker and
// executor, and the measurement on the two simulated 4130 LV boards of the
// device library loaded as the server loads it; the calibrator's
// hardware-check queries on the same boards.
#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <thread>

#include "cal_log.h"
#include "korva_cal/calibration_worker.h"
#include "korva_cal/command_executor_impl.h"
#include "korva_cal/korva_access.h"
#include "korva_cal_measurement.h"
#include "local_library.h"
#include "meas_details.h"
#include "node_test_support.h"
#include "pty_peer.h"
#include "server_connection.h"
#include "sp_serial_port/serial_port.h"

namespace korva_cal_test {
namespace {

using namespace korva_cal;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::string E(std::int32_t code) { return KorvaAccess().toError(static_cast<std::uint32_t>(code)); }

// The number after the answer's code: "!00; 0; 5.657" gives 5.657.
double number(const std::string& answer) {
  const std::string head = "!00; 0; ";
  EXPECT_EQ(answer.rfind(head, 0), 0u) << answer;
  return answer.rfind(head, 0) == 0 ? std::stod(answer.substr(head.size())) : NAN;
}

// Whether a thread of this process carries the name the kernel keeps.
bool threadNamed(const std::string& name) {
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string text;
    if (std::getline(comm, text) && text == name) return true;
  }
  return false;
}

class MeasurementSession : public korvanet_test::DeviceLibraryTest {
 protected:
  void SetUp() override {
    DeviceLibraryTest::SetUp();
    ASSERT_NO_FATAL_FAILURE(openLocalLibrary(*access_));
    ASSERT_EQ(access_->applyAcquisitionDefaults(), 0);
    auto device = std::make_shared<KorvaAccessDevice>(access_);
    measurement_ = std::make_shared<KorvaCalMeasurement>(device, calLog(), device);
    executor_ = std::make_unique<KorvaCalCommandExecutor>(
        access_, nullptr, false, measurement_, VersionInfo{"8.3.1 [c]", "", ""}, std::map<std::string, std::string>{});
    peer_ = std::make_unique<sp_test::PtyPeer>(root(), "COM1");
    port_ = std::make_shared<sp::SerialPortPosix>("COM1", sp::SerialPortSettings{});
    ASSERT_TRUE(port_->open());
    worker_.setExecutor(executor_.get());
    worker_.setTask(std::make_shared<CalCommTask>(port_));
    worker_.start();
  }
  void TearDown() override {
    worker_.stop();
    worker_.clearTask();
    measurement_->stopBoards();
    measurement_.reset();
    executor_.reset();
    access_->releaseBackend();
    peer_.reset();
    DeviceLibraryTest::TearDown();
  }
  // The answer line without its CR; after the command's time, a loaded
  // machine may take long to answer: the wait for it is generous.
  std::string exchange(const std::string& line, std::chrono::milliseconds commandTime = 0ms) {
    peer_->send(line + "\r");
    std::string answer = peer_->received(1 << 20, commandTime + 30s, '\r');
    EXPECT_FALSE(answer.empty() || answer.back() != '\r') << "no answer to " << line;
    if (!answer.empty() && answer.back() == '\r') answer.pop_back();
    return answer;
  }
  // Set-up and start of board 0 with AI0 and AI1 and 10 blocks per evaluation.
  void startBoardZero() {
    EXPECT_EQ(exchange("VeMaSetParamStruct_str;BoardId0/AI0;Used;True"), "!00; 0");
    EXPECT_EQ(exchange("VeMaSetParamStruct_str;BoardId0/AI1;Used;True"), "!00; 0");
    EXPECT_EQ(exchange("VeMaSetParam_i32;0;AVG_BLOCK_COUNT;10"), "!00; 0");
    EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0"), "!00; 0");
    EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_START_ACQUISITION;0", 3s), "!00; 0");
    if (HasFailure())
      for (const std::string& line : log_.messages()) ADD_FAILURE() << line;
  }

  CalLog log_;
  std::shared_ptr<KorvaAccess> access_ = std::make_shared<KorvaAccess>();
  std::shared_ptr<KorvaCalMeasurement> measurement_;
  std::unique_ptr<KorvaCalCommandExecutor> executor_;
  std::shared_ptr<logging::LogBuffer> buffer_ = std::make_shared<logging::LogBuffer>();
  CalibrationWorker worker_{buffer_};
  std::unique_ptr<sp_test::PtyPeer> peer_;
  std::shared_ptr<sp::SerialPortPosix> port_;
};

TEST_F(MeasurementSession, ACalibratorSetsUpStartsReadsResultsAndStops) {
  EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI0;ACT"), "!00; " + E(515));
  startBoardZero();
  const auto valid = log_.find("waitForValidResults()");
  ASSERT_EQ(valid.size(), 1u);
  EXPECT_EQ(valid[0].rfind("INFO: waitForValidResults() valid after: ", 0), 0u) << valid[0];
  EXPECT_TRUE(threadNamed("KORVACAL Measur")) << "the kernel keeps 15 bytes of the name";

  // The simulator's sine: 0.8 of full scale, scaled by "scalevalue".
  std::string scale;
  ASSERT_EQ(access_->getChannelString(0, "AI", 0, "scalevalue", scale), 0);
  const double peak = 0.8 * 8388607 * std::stod(scale);
  EXPECT_NEAR(peak, 8.0, 0.01);
  EXPECT_NEAR(number(exchange("VeMaGetParamStruct_str;BoardId0/AI0;ACRMS")), peak / std::sqrt(2.0),
              0.02 * peak / std::sqrt(2.0));
  EXPECT_NEAR(number(exchange("VeMaGetParamStruct_str;BoardId0/AI0;MAX")), peak, 0.01 * peak);
  EXPECT_NEAR(number(exchange("VeMaGetParamStruct_str;BoardId0/AI0;AVG")), 0.0, 0.05);
  EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI0;PHASE"), "!00; 0; 0") << "AI0 is the reference";
  EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI9;ACT"), "!00; 0; No result");
  // Board 1 was not measured: its channel of the same name has no result.
  for (const char* keyword : {"ACRMS", "ACT", "FILT", "PHASE"})
    EXPECT_EQ(exchange(std::string("VeMaGetParamStruct_str;BoardId1/AI0;") + keyword), "!01; 0; No result") << keyword;

  EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0");
  EXPECT_FALSE(measurement_->measuring());
  EXPECT_FALSE(threadNamed("KORVACAL Measur"));
  EXPECT_TRUE(log_.find("Data Acquisition Error").empty());
  // Board 1 has no used channel, so no ring: it cannot start, and the
  // measurement of board 0 does not depend on it.
  EXPECT_EQ(log_.find("ERROR:"), std::vector<std::string>{"ERROR: CMD_START_ACQUISITION on Slave-Board BoardId: 1 :'" +
                                                          E(100301) + "'[100301]"});
}

TEST_F(MeasurementSession, BadSettingsAreRefusedAndAnUpdateWhileMeasuringWaitsForNewResults) {
  startBoardZero();
  for (const char* count : {"0", "-5", "2147483647"}) {
    SCOPED_TRACE(count);
    EXPECT_EQ(exchange(std::string("VeMaSetParam_i32;0;AVG_BLOCK_COUNT;") + count), "!00; " + E(100007));
    EXPECT_EQ(measurement_->details()->avgBlockCount, 10);
  }
  EXPECT_EQ(exchange("VeMaSetParam_i32;0;FILTER_POINTS;-1"), "!00; " + E(100007));
  EXPECT_EQ(measurement_->details()->filterPoints, 2);

  const auto start = Clock::now();
  EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_UPDATE_PARAM_AI;100000", 2s), "!00; 0");
  EXPECT_GE(Clock::now() - start, 100ms) << "answered after the wait";
  EXPECT_EQ(log_.find("INFO: waitForValidResults() valid after: ").size(), 2u);
  EXPECT_GT(number(exchange("VeMaGetParamStruct_str;BoardId0/AI0;ACRMS")), 5.5);

  // A second start while measuring: the boards are stopped before their
  // buffer update, which the library refuses on a running board.
  EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_START_ACQUISITION;0", 3s), "!00; 0");
  EXPECT_TRUE(log_.find("CMD_UPDATE_PARAM_ACQ_BUFFER").empty());
  EXPECT_TRUE(measurement_->measuring());
  EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0");
  EXPECT_TRUE(log_.find("Data Acquisition Error").empty());
}

// The bounds of the averaging and the filter follow from the blocks the
// server set every board up with, before the first set-up read a ring as
// after it: a count the start would refuse is refused when it is set.
TEST_F(MeasurementSession, TheAveragingAndFilterBoundsHoldBeforeAndAfterTheFirstSetUp) {
  // The server's set-up: blocks of a hundredth of a second at the board's
  // rate, 200 of them, of which 180 evaluate (a tenth stays free for the
  // copy).
  std::string rate;
  ASSERT_EQ(access_->getParamStruct_Str("BoardID0/AcqProp", "SampleRate", rate), 0);
  const int blockSize = static_cast<int>(std::stod(rate)) / 100;
  ASSERT_GT(blockSize, 100) << "the start-up's blocks, not the measurement's default";
  const std::string filterMost = std::to_string(blockSize + 1);
  const std::string filterOver = std::to_string(blockSize + 2);
  EXPECT_EQ(exchange("VeMaSetParamStruct_str;BoardId0/AI0;Used;True"), "!00; 0");
  for (const char* when : {"before the first set-up", "after a set-up"}) {
    SCOPED_TRACE(when);
    const struct {
      std::string line, answer;
    } cases[] = {
        {"VeMaSetParam_i32;0;AVG_BLOCK_COUNT;181", "!00; " + E(100007)},
        {"VeMaSetParam_i32;0;AVG_BLOCK_COUNT;200", "!00; " + E(100007)},
        {"VeMaSetParam_i32;0;FILTER_POINTS;" + filterOver, "!00; " + E(100007)},
        {"VeMaSetParam_i32;0;FILTER_POINTS;" + filterMost, "!00; 0"},
        {"VeMaSetParam_i32;0;AVG_BLOCK_COUNT;180", "!00; 0"},
    };
    for (const auto& c : cases) EXPECT_EQ(exchange(c.line), c.answer) << c.line;
    EXPECT_EQ(measurement_->details()->avgBlockCount, 180);
    EXPECT_EQ(measurement_->details()->filterPoints, blockSize + 1);
    // The accepted count measures.
    EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_UPDATE_PARAM_ALL;0"), "!00; 0");
    EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_START_ACQUISITION;0", 8s), "!00; 0");
    EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_STOP_ACQUISITION;0"), "!00; 0");
  }
}

// A channel whose value does not change has no phase against the
// reference: it answers "No result", never a NaN text.
TEST_F(MeasurementSession, AConstantChannelAnswersNoResultForItsPhase) {
  startBoardZero();
  for (const char* line :
       {"VeMaSetParamStruct_str;BoardId0/ARef0;Mode;RefPosOutEn", "VeMaSetParamStruct_str;BoardId0/ARef0;Value;5 V",
        "VeMaSetParamStruct_str;BoardId0/AI1;InputType;CalSource"})
    EXPECT_EQ(exchange(line), "!00; 0") << line;
  EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_UPDATE_PARAM_AI;1", 3s), "!00; 0");
  EXPECT_NEAR(number(exchange("VeMaGetParamStruct_str;BoardId0/AI1;ACRMS")), 0.0, 0.001);
  EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI1;PHASE"), "!00; 0; No result");
  EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI0;PHASE"), "!00; 0; 0") << "the reference";
}

// An update whose wait for new results ends because the measurement ended
// under it (a stop, the boards opened anew) is not answered as measured.
TEST_F(MeasurementSession, AnUpdateWhoseMeasurementEndsInItsWaitAnswersNotStarted) {
  startBoardZero();
  // The update's wait for new results gives up after 10 polls and one per
  // 100 ms of an evaluation (180 blocks of 10 ms): 2.8 s.
  constexpr auto kUpdateWait = 2800ms;
  EXPECT_EQ(exchange("VeMaSetParam_i32;0;AVG_BLOCK_COUNT;180"), "!00; 0");
  EXPECT_EQ(exchange("VeMaSetParam_i32;0;CMD_START_ACQUISITION;0", 8s), "!00; 0");
  const std::string update = "VeMaSetParam_i32;0;CMD_UPDATE_PARAM_AI;1";
  peer_->send(update + "\r");
  // Read (and logged) by the worker; then a little time to begin its wait.
  const auto deadline = Clock::now() + 30s;
  while (log_.find(update).empty() && Clock::now() < deadline) std::this_thread::sleep_for(5ms);
  std::this_thread::sleep_for(300ms);
  measurement_->stopBoards();
  const auto stopped = Clock::now();
  std::string answer = peer_->received(256, 8s, '\r');
  EXPECT_EQ(answer, "!00; " + E(515) + "\r");
  EXPECT_LT(Clock::now() - stopped, kUpdateWait / 2) << "the wait ends with the measurement";
  EXPECT_EQ(log_.find("ERROR: waitForValidResults() *not*").size(), 1u) << "the wait ended unseen";
}

// The board verdict and the verdict of `target`, read straight from the
// library's check document: the last board element's "Passed", passing as
// "True" or "NA" in any case.
struct DocumentVerdicts {
  bool passed = false;
  std::string board, target;
};
DocumentVerdicts verdictsOf(const std::string& document, const std::string& target) {
  pugi::xml_document doc;
  EXPECT_TRUE(doc.load_string(document.c_str())) << document.substr(0, 200);
  DocumentVerdicts v;
  const pugi::xml_node board = doc.document_element().last_child();
  v.board = board.attribute("Passed").value();
  std::string lower = v.board;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  v.passed = lower == "true" || lower == "na";
  v.target = board.find_child_by_attribute("Check", "Target", target.c_str()).attribute("Passed").value();
  return v;
}

TEST_F(MeasurementSession, TheHardwareCheckVerdictsAreTheLibrarysDocumentsOwn) {
  const auto expectVerdicts = [&](const char* board, const char* target) {
    std::string document;
    ASSERT_EQ(access_->getParamStruct_Str("BoardId0", "HardwareCheck", document), 0);
    const DocumentVerdicts v = verdictsOf(document, "AI3");
    EXPECT_EQ(v.board, board);
    EXPECT_EQ(v.target, target);
    EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0;CalibrationHardwareCheck"),
              std::string("!00; 0; ") + (v.passed ? "True" : "False"));
    EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI3;GETHWCHECK"), "!00; 0; " + v.target);
    EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/ai3;gethwcheck"), "!00; 0; " + v.target);
    EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0;GETHWCHECK"), "!00; 0; " + v.board);
    EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/XYZ;GETHWCHECK"), "!00; 0; empty");
  };
  // Nothing evaluated yet: nothing stored.
  EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0;GETHWCHECK"), "!00; 0; empty");
  {
    SCOPED_TRACE("before any check run");
    expectVerdicts("Undone", "Undone");
  }
  EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0;CalibrationHardwareCheck"), "!00; 0; False");

  // A new check run forgets the stored verdicts before the library runs it.
  EXPECT_EQ(exchange("VeMaSetParamStruct_str;BoardId0/AI3;CalibrationHardwareCheck;StandardTest", 20s), "!00; 0");
  EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI3;GETHWCHECK"), "!00; 0; empty");
  {
    SCOPED_TRACE("after the check of AI3");
    expectVerdicts("Undone", "True");
  }
  // A check the library refuses answers its code and clears all the same.
  EXPECT_EQ(exchange("VeMaSetParamStruct_str;BoardId0/AI3;CalibrationHardwareCheck;bogus"), "!00; " + E(100007));
  EXPECT_EQ(exchange("VeMaGetParamStruct_str;BoardId0/AI3;GETHWCHECK"), "!00; 0; empty");
}

TEST_F(MeasurementSession, TheConnectorPanelTestRunsOnlyOnAConnectorPanel) {
  EXPECT_EQ(exchange("VeMaSetParamStruct_str;BoardId1;INTERNALTEST;KORVA-4130-LV"), "!01; 1");
  EXPECT_TRUE(log_.find("is no").empty());
  // The host's text names the panel, the board's own name does not.
  EXPECT_EQ(exchange("VeMaSetParamStruct_str;BoardId1;INTERNALTEST;korva-6716-base_basecp"), "!01; 1");
  EXPECT_EQ(log_.find("is no"), std::vector<std::string>{"BrdNr: 1 is no KORVA-6716-BASE_BASECP board"});
  EXPECT_TRUE(log_.find("BASE CONNECTOR PANEL").empty());
  EXPECT_TRUE(log_.find("BaseVersion").empty());
}

}  // namespace
}  // namespace korva_cal_test
