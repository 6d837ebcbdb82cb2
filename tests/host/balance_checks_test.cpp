// The AI balance checks of a simulated 4130 LV through the exports: an
// amplifier check on an idle board runs to its end inside the starting
// call and leaves the board as it found it, with the result document of
// the measured channel; on a board the host acquires on, the host's frees
// drive it; what the check refuses changes nothing.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <thread>

#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

class BalanceChecksThroughTheExports : public OpenSimulated4130Lv {
 protected:
  struct Snapshot {
    std::string config;
    int sizeRead = 0;
    int32_t blockSize = 0;
    int countRead = 0;
    int32_t blockCount = 0;
    bool operator==(const Snapshot&) const = default;
  };
  static Snapshot snapshot() {
    Snapshot s;
    const TextAnswer config = getText("BoardId0", "Config", 1 << 22);
    EXPECT_EQ(config.result, 0);
    s.config = config.text;
    // Read as before, whatever the reads answer.
    s.sizeRead = api().GetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, &s.blockSize);
    s.countRead = api().GetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, &s.blockCount);
    return s;
  }
};

TEST_F(BalanceChecksThroughTheExports, AnIdleBoardsAmplifierCheckRunsToItsEnd) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 1000), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 16), 0);
  const Snapshot before = snapshot();
  ASSERT_EQ(setText("BoardId0/AI0", "amplifieroffset", "100 ms"), 0);
  EXPECT_TRUE(snapshot() == before) << "configuration and ring geometry restored";

  const TextAnswer answer = getText("BoardId0/AI0", "amplifieroffset");
  ASSERT_EQ(answer.result, 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(answer.text.c_str())) << answer.text;
  pugi::xml_node board = doc.child("AmplifierOffset").child("BoardId0");
  ASSERT_TRUE(board) << answer.text;
  EXPECT_STREQ(board.child_value("ID"), "BoardId0");
  EXPECT_STRNE(board.child_value("BrdName"), "");
  EXPECT_TRUE(board.child("Slot"));
  EXPECT_TRUE(board.child("SerialNumber"));
  pugi::xml_node check = board.child("Check");
  ASSERT_TRUE(check) << answer.text;
  EXPECT_FALSE(check.next_sibling("Check")) << "one channel addressed";
  EXPECT_STREQ(check.attribute("Target").value(), "AI0");
  EXPECT_STREQ(check.attribute("Type").value(), "Amplifier Balance Test");
  EXPECT_STREQ(check.attribute("Test").value(), "BalanceCheck");
  EXPECT_STREQ(check.child_value("Averaging"), "100msec");
  EXPECT_STREQ(check.attribute("Passed").value(), "True") << answer.text;
  EXPECT_STREQ(board.child_value("Passed"), "True");

  pugi::xml_node first = check.child("ID0");
  ASSERT_TRUE(first) << answer.text;
  EXPECT_STREQ(first.attribute("Device").value(), "AmplifierBalance");
  EXPECT_STREQ(first.attribute("Range").value(), "0.005 V");
  // The 10 V range: AC then DC, a limit of 2 % and the shorted input's
  // offset well inside it.
  int tenVolts = 0;
  for (pugi::xml_node c = check.first_child(); c; c = c.next_sibling()) {
    if (std::string(c.attribute("Device").value()) != "AmplifierBalance") continue;
    if (std::string(c.attribute("Range").value()) != "10 V") continue;
    EXPECT_STREQ(c.attribute("Limit").value(), "0.200000");
    EXPECT_STREQ(c.attribute("Coupling").value(), tenVolts == 0 ? "AC" : "DC");
    const char* offset = c.child_value("Offset");
    EXPECT_LT(std::abs(std::atof(offset)), 0.2) << offset;
    EXPECT_STRNE(offset, "");
    ++tenVolts;
  }
  EXPECT_EQ(tenVolts, 2) << answer.text;

  // Nothing is left armed: the next check is accepted (a sensor check,
  // which the 4130 LV does not offer, ends at once).
  EXPECT_EQ(setText("BoardId0/AI1", "sensoroffset", "1 ms"), 0);
}

TEST_F(BalanceChecksThroughTheExports, RefusedRequestsChangeNothing) {
  const Snapshot before = snapshot();
  const struct {
    const char* target;
    const char* value;
    int result;
  } cases[] = {
      {"BoardId0/AIALL", "cancel", ERR_NOT_SUPPORTED_FUNCTION},
      {"BoardId0/AIALL", "abc", ERR_INVALID_VALUE},
      {"BoardId0/AIALL", "0.0005 sec", ERR_INVALID_VALUE},
      // 3,000,000 scans at 30000 Hz: no block of the ring holds them.
      {"BoardId0/AIALL", "100000 ms", ERR_INVALID_VALUE},
      // Beyond a 32-bit product of rate and time.
      {"BoardId0/AIALL", "80000 sec", ERR_INVALID_VALUE},
  };
  for (const auto& c : cases) EXPECT_EQ(setText(c.target, "amplifieroffset", c.value), c.result) << c.value;
  EXPECT_TRUE(snapshot() == before);
}

// A board the host acquires on is checked while the host frees its scans:
// the start answers at once with the progress form readable, a second check
// is refused while the board is armed, and the cancel leaves the host's
// acquisition running; the board's own stop ends its part.
TEST_F(BalanceChecksThroughTheExports, AnAcquiringBoardIsCheckedWhileTheHostReads) {
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "30000"), 0);
  ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 3000), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 16), 0);
  for (const auto& [command, value] : {std::pair{CMD_UPDATE_PARAM_ALL, 0}, std::pair{CMD_UPDATE_PARAM_AI, 100000},
                                       std::pair{CMD_UPDATE_PARAM_ACQ, 0}, std::pair{CMD_UPDATE_PARAM_ACQ_BUFFER, 0}})
    ASSERT_EQ(api().SetParam_i32(0, command, value), 0) << std::hex << command;
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), 0);

  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(setText("BoardId0/AI0", "amplifieroffset", "10 ms"), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << "not driven by the start";
  const TextAnswer progress = getText("BoardId0/AI0", "amplifieroffset");
  ASSERT_EQ(progress.result, 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(progress.text.c_str())) << progress.text;
  pugi::xml_node root = doc.child("AmplifierOffset");
  const int count = root.attribute("TestCount").as_int();
  EXPECT_GT(count, 0) << progress.text;
  EXPECT_EQ(root.attribute("EstDuration").as_int(), count * 3 * 10) << progress.text;
  EXPECT_FALSE(root.first_child()) << "the progress form";

  EXPECT_EQ(setText("BoardId0/AI1", "amplifieroffset", "10 ms"), ERR_DAQ_ALREADY_STARTED);
  // The host's frees drive the rounds until the result table replaces the
  // progress form.
  std::string result;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    const NumberAnswer waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
    ASSERT_EQ(waiting.result, 0);
    if (waiting.value > 0) EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value), 0);
    result = getText("BoardId0/AI0", "amplifieroffset").text;
    if (result.find("TestCount") == std::string::npos) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pugi::xml_document table;
  ASSERT_TRUE(table.load_string(result.c_str())) << result;
  pugi::xml_node check = table.child("AmplifierOffset").child("BoardId0").child("Check");
  EXPECT_STREQ(check.attribute("Passed").value(), "True") << result;
  EXPECT_STREQ(check.child_value("Averaging"), "10msec");
  EXPECT_EQ(setText("BoardIdAll/AIALL", "amplifieroffset", "cancel"), 0);
  EXPECT_EQ(getNumber(0, CMD_ACQ_STATE).value, 3) << "the host's acquisition goes on";
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
  EXPECT_EQ(setText("BoardId0/AI1", "sensoroffset", "1 ms"), 0) << "nothing armed after the host's stop";
}

}  // namespace
}  // namespace korva_host
