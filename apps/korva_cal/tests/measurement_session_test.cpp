// A calibrator's measurement over the serial line: a pseudo-terminal linked
// as COM1 whose peer sends the protocol lines, the server's worker and
// executor, and the measurement on the two simulated 4130 LV boards of the
// device library loaded as the server loads it.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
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
    measurement_ = std::make_shared<KorvaCalMeasurement>(std::make_shared<KorvaAccessDevice>(access_), calLog());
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
  // The answer line without its CR.
  std::string exchange(const std::string& line, std::chrono::milliseconds commandTime = 0ms) {
    peer_->send(line + "\r");
    std::string answer = peer_->received(1 << 20, commandTime + 2s, '\r');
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

}  // namespace
}  // namespace korva_cal_test
