// The measurement thread evaluating and draining boards while the command
// worker does what a calibrator's lines make it do: set-ups, starts on
// another board, settings, parameter updates, result queries and stops.
// Under ThreadSanitizer any access to shared state outside its lock is
// reported.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fake_measurement_device.h"
#include "korva_cal_measurement.h"
#include "meas_results.h"

namespace korva_cal_test {
namespace {

using namespace korva_cal;

TEST(MeasurementThreadConcurrency, TheWorkersCommandsBesideARunningMeasurement) {
  auto device = std::make_shared<FakeDevice>(2, 2000);
  for (int b = 0; b < 2; ++b) {
    auto board = device->board(b);
    board->entries = {entry(ScanEntry::kAnalog, 0, 0), entry(ScanEntry::kCounter, 0, 32)};
    board->channelStrings["AI0 scalevalue"] = "1";
    board->channelStrings["AI0 scaleoffset"] = "0";
    board->boardStrings[" BoardProperties"] = "<Board/>";
    board->producedPerPoll = 100;
  }
  std::mutex linesMutex;
  std::vector<std::string> lines;
  KorvaCalMeasurement measurement(device, [&](const std::string& line) {
    std::lock_guard guard(linesMutex);
    lines.push_back(line);
  });
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    measurement.setBoard(round % 2);
    ASSERT_EQ(measurement.setup(), 0);
    ASSERT_EQ(measurement.startBoards(0), 0);
    EXPECT_EQ(measurement.setAvgBlockCount(round % 2, 1 + round), 0);
    EXPECT_EQ(measurement.setFilterPoints(round % 2, round), 0);
    EXPECT_EQ(measurement.setFilterTrigger(0.5 * round), 0);
    measurement.onParameterUpdate(CMD_UPDATE_PARAM_AI, MeasResults::kAllChannels);
    measurement.onParameterUpdate(CMD_UPDATE_PARAM_CNT, 0);
    std::string text;
    EXPECT_EQ(measurement.resultText(round % 2, "AI0", "ACT", text), 0);
    EXPECT_EQ(measurement.resultText(round % 2, "CNT0", "MAX", text), 0);
    if (round % 2) measurement.stopBoards();
  }
  EXPECT_EQ(measurement.stopBoards(), 0);
  EXPECT_FALSE(measurement.measuring());
  std::lock_guard guard(linesMutex);
  for (const std::string& line : lines) EXPECT_EQ(line.find("ERROR"), std::string::npos) << line;
}

}  // namespace
}  // namespace korva_cal_test
