// The AI balance checks of a simulated 4130 LV through the exports: an
// amplifier check on an idle board runs to its end inside the starting
// call and leaves the board as it found it, with the result document of
// the measured channel; on a board the host acquires on, the host's frees
// drive it; what the check refuses changes nothing.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "multi_43xx_entries.h"
#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

// The host's own acquisition on the board: AI0 at 30000 Hz in the given
// blocks.
void startAcquiring(int board, int blockSize, int blockCount) {
  const std::string target = "BoardId" + std::to_string(board);
  ASSERT_EQ(setText(target + "/AcqProp", "SampleRate", "30000"), 0);
  ASSERT_EQ(setText(target + "/AI0", "Used", "True"), 0);
  ASSERT_EQ(api().SetParam_i32(board, CMD_BUFFER_BLOCK_SIZE, blockSize), 0);
  ASSERT_EQ(api().SetParam_i32(board, CMD_BUFFER_BLOCK_COUNT, blockCount), 0);
  for (const auto& [command, value] : {std::pair{CMD_UPDATE_PARAM_ALL, 0}, std::pair{CMD_UPDATE_PARAM_AI, 100000},
                                       std::pair{CMD_UPDATE_PARAM_ACQ, 0}, std::pair{CMD_UPDATE_PARAM_ACQ_BUFFER, 0}})
    ASSERT_EQ(api().SetParam_i32(board, command, value), 0) << std::hex << command;
  ASSERT_EQ(api().SetParam_i32(board, CMD_START_ACQUISITION, 0), 0);
}

// A board's configuration text and ring geometry as the host reads them.
struct Snapshot {
  std::string config;
  int sizeRead = 0;
  int32_t blockSize = 0;
  int countRead = 0;
  int32_t blockCount = 0;
  bool operator==(const Snapshot&) const = default;
};
Snapshot snapshot(int board = 0) {
  Snapshot s;
  const TextAnswer config = getText("BoardId" + std::to_string(board), "Config", 1 << 22);
  EXPECT_EQ(config.result, 0);
  s.config = config.text;
  // Read as before, whatever the reads answer.
  s.sizeRead = api().GetParam_i32(board, CMD_BUFFER_BLOCK_SIZE, &s.blockSize);
  s.countRead = api().GetParam_i32(board, CMD_BUFFER_BLOCK_COUNT, &s.blockCount);
  return s;
}

using BalanceChecksThroughTheExports = OpenSimulated4130Lv;

// The self-calibration offsets of one channel and hardware range, "Offset"
// (DC) and "OffsetAC", as the board's self-calibration document holds them.
std::string selfCalOffset(const pugi::xml_document& selfCal, int channel, int range, const char* item) {
  const std::string path =
      "//SelfCal/AI" + std::to_string(channel) + "/ADC/Range/ID" + std::to_string(range) + "/" + item;
  return selfCal.select_node(path.c_str()).node().child_value();
}

std::string check0Date(const pugi::xml_node& board) { return board.child("Check").child_value("Date"); }

std::string fixed6(const char* text) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%f", std::strtof(text, nullptr));
  return buffer;
}

TEST_F(BalanceChecksThroughTheExports, AnIdleBoardsAmplifierCheckRunsToItsEnd) {
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 1000), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 16), 0);
  const Snapshot before = snapshot();
  const TextAnswer temperature = getText("BoardId0", "BaseTemp");
  ASSERT_EQ(temperature.result, 0);
  // Old offsets the measured ones replace.
  for (const char* item : {"Offset", "OffsetAC"})
    ASSERT_EQ(setXml("BoardId0/BaseEEPROMSelfCal/SelfCal/AI3/ADC/Range/ID10", item, "0.125"), 0);
  const TextAnswer selfCalBefore = getText("BoardId0", "baseeepromselfcal", 1 << 22);
  ASSERT_EQ(selfCalBefore.result, 0);
  // A short averaging time keeps the 14 ranges quick; every channel is
  // measured at once. The check's ring holds 50 averaging times: 40 ms
  // give the drain two seconds, which a loaded machine needs.
  ASSERT_EQ(setText("BoardId0/AIALL", "amplifieroffset", "40 ms"), 0);
  EXPECT_TRUE(snapshot() == before) << "configuration and ring geometry restored";

  const TextAnswer answer = getText("BoardId0/AIALL", "amplifieroffset", 1 << 22);
  ASSERT_EQ(answer.result, 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(answer.text.c_str())) << answer.text;
  pugi::xml_node board = doc.child("AmplifierOffset").child("BoardId0");
  ASSERT_TRUE(board) << answer.text;
  EXPECT_STREQ(board.child_value("ID"), "BoardId0");
  EXPECT_STRNE(board.child_value("BrdName"), "");
  EXPECT_TRUE(board.child("Slot"));
  EXPECT_TRUE(board.child("SerialNumber"));
  EXPECT_STREQ(board.child_value("Passed"), "True");

  pugi::xml_document selfCal;
  ASSERT_TRUE(selfCal.load_string(getText("BoardId0", "baseeepromselfcal", 1 << 22).text.c_str()));
  int channel = 0;
  for (pugi::xml_node check = board.child("Check"); check; check = check.next_sibling("Check"), ++channel) {
    EXPECT_EQ(check.attribute("Target").value(), "AI" + std::to_string(channel));
    EXPECT_STREQ(check.attribute("Type").value(), "Amplifier Balance Test");
    EXPECT_STREQ(check.attribute("Test").value(), "BalanceCheck");
    EXPECT_STREQ(check.child_value("Averaging"), "40msec");
    EXPECT_STREQ(check.attribute("Passed").value(), "True") << answer.text;
    pugi::xml_node first = check.child("ID0");
    ASSERT_TRUE(first) << answer.text;
    EXPECT_STREQ(first.attribute("Device").value(), "AmplifierBalance");
    EXPECT_STREQ(first.attribute("Range").value(), "0.005 V");
    // Each calibration range is the hardware range of its place; its
    // offsets are the ones reported. The 10 V range: AC then DC, a limit
    // of 2 % and the shorted input's offset well inside it.
    std::vector<std::string> ranges;
    int tenVolts = 0;
    for (pugi::xml_node c = check.first_child(); c; c = c.next_sibling()) {
      if (std::string(c.attribute("Device").value()) != "AmplifierBalance") continue;
      const std::string range = c.attribute("Range").value();
      if (ranges.empty() || ranges.back() != range) ranges.push_back(range);
      const bool ac = std::string(c.attribute("Coupling").value()) == "AC";
      const std::string stored =
          selfCalOffset(selfCal, channel, static_cast<int>(ranges.size()) - 1, ac ? "OffsetAC" : "Offset");
      EXPECT_EQ(fixed6(stored.c_str()), c.child_value("Offset"))
          << "AI" << channel << " " << range << (ac ? " AC" : " DC");
      if (range != "10 V") continue;
      EXPECT_STREQ(c.attribute("Limit").value(), "0.200000");
      EXPECT_STREQ(c.attribute("Coupling").value(), tenVolts == 0 ? "AC" : "DC");
      EXPECT_LT(std::abs(std::atof(c.child_value("Offset"))), 0.2) << c.child_value("Offset");
      ++tenVolts;
    }
    EXPECT_EQ(ranges.size(), 14u);
    EXPECT_EQ(tenVolts, 2) << answer.text;
  }
  EXPECT_EQ(channel, 8) << "one check per channel";

  EXPECT_EQ(selfCalOffset(selfCal, 3, 10, "OffsetAC"), "0");
  // The base board's temperature as a float in nine digits, with the date
  // and time of the check; the 4130 LV's connector panel has no
  // temperature, so its record keeps what it held.
  EXPECT_STREQ(selfCal.select_node("//BoardInfo/SelfCal/Date").node().child_value(), check0Date(board).c_str());
  char base[64];
  std::snprintf(base, sizeof base, "%.9gdegC", std::strtof(temperature.text.c_str(), nullptr));
  EXPECT_STREQ(selfCal.select_node("//BoardInfo/SelfCal/BaseBoardTemp").node().child_value(), base);
  pugi::xml_document old;
  ASSERT_TRUE(old.load_string(selfCalBefore.text.c_str()));
  EXPECT_STREQ(selfCal.select_node("//BoardInfo/SelfCal/ConPanelTemp").node().child_value(),
               old.select_node("//BoardInfo/SelfCal/ConPanelTemp").node().child_value());

  // Nothing is left armed: the next check is accepted. A sensor check
  // (which the 4130 LV does not offer) changes no self-calibration data.
  const std::string measured = getText("BoardId0", "baseeepromselfcal", 1 << 22).text;
  EXPECT_EQ(setText("BoardId0/AIALL", "sensoroffset", "1 ms"), 0);
  EXPECT_EQ(getText("BoardId0", "baseeepromselfcal", 1 << 22).text, measured);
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
  // Small blocks: each round skips one block before it measures.
  ASSERT_NO_FATAL_FAILURE(startAcquiring(0, 300, 64));

  // Not driven by the start: the host frees nothing before it reads, so a
  // start that ran the rounds itself would leave no progress form to read.
  ASSERT_EQ(setText("BoardId0/AI0", "amplifieroffset", "10 ms"), 0);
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
    if (waiting.value > 0) {
      EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value), 0);
    }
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

// Two simulated 4130 LVs, both open; the host acquires on board 0 and the
// check starts board 1 for itself.
class BalanceChecksOnTwoBoards : public OpenSimulated4130Lvs {};

// "cancel" for all boards mid-check: the board the check started is
// stopped and gets its configuration and geometry back; the board the host
// acquires on goes on acquiring.
TEST_F(BalanceChecksOnTwoBoards, CancelStopsAndRestoresTheStartedBoardOnly) {
  // Room for the seconds the check takes to set board 1 up.
  ASSERT_NO_FATAL_FAILURE(startAcquiring(0, 3000, 50));
  ASSERT_EQ(api().SetParam_i32(1, CMD_BUFFER_BLOCK_SIZE, 1000), 0);
  ASSERT_EQ(api().SetParam_i32(1, CMD_BUFFER_BLOCK_COUNT, 16), 0);
  const Snapshot before = snapshot(1);

  ASSERT_EQ(setText("BoardIdAll/AIALL", "amplifieroffset", "10 ms"), 0);
  EXPECT_EQ(getNumber(1, CMD_ACQ_STATE).value, 3) << "the check started board 1";
  // A few frees of the host: the rounds of both boards go on.
  for (int i = 0; i < 5; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const NumberAnswer waiting = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
    ASSERT_EQ(waiting.result, 0);
    if (waiting.value > 0) {
      EXPECT_EQ(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, waiting.value), 0);
    }
  }
  ASSERT_NE(getText("BoardId1/AI0", "amplifieroffset").text.find("TestCount"), std::string::npos) << "mid-check";

  EXPECT_EQ(setText("BoardIdAll/AIALL", "amplifieroffset", "cancel"), 0);
  EXPECT_NE(getNumber(1, CMD_ACQ_STATE).value, 3) << "the started board is stopped";
  const Snapshot after = snapshot(1);
  EXPECT_TRUE(after == before) << "restored: " << after.sizeRead << " " << after.blockSize << " " << before.sizeRead
                               << " " << before.blockSize;
  EXPECT_EQ(getNumber(0, CMD_ACQ_STATE).value, 3) << "the host's board goes on acquiring";
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
  EXPECT_EQ(setText("BoardId1/AI0", "sensoroffset", "1 ms"), 0) << "nothing armed after the host's stop";
}

// A board with nothing to measure (no calibration mode, or one whose
// input cannot be shorted) is finalised while the check arms it; the
// finalisation gives the host its configuration and ring back, also though
// the check never started the board.
struct NothingToMeasure {
  const char* name;
  const char* baseModel;
  std::vector<ListingEdit> edits;
};
void PrintTo(const NothingToMeasure& c, std::ostream* os) { *os << c.name; }

class BalanceCheckWithNothingToMeasure : public HostTest, public ::testing::WithParamInterface<NothingToMeasure> {};

TEST_P(BalanceCheckWithNothingToMeasure, LeavesTheBoardAsItWas) {
  if (!GetParam().edits.empty() && runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits(GetParam().edits)))
    return;
  writeConfiguration(simulatedBoards({std::string("<KEY BaseModel='") + GetParam().baseModel +
                                      "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"}));
  ASSERT_EQ(start().result, 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  ASSERT_EQ(setText("BoardId0/AIALL", "Used", "True"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 1024), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 8), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const Snapshot before = snapshot();
  ASSERT_EQ(before.sizeRead, 0);
  ASSERT_EQ(before.blockSize, 1024);

  ASSERT_EQ(setText("BoardId0/AIALL", "amplifieroffset", "100 ms"), 0);
  const Snapshot after = snapshot();
  EXPECT_EQ(after.config, before.config);
  EXPECT_EQ(after.sizeRead, 0);
  EXPECT_EQ(after.blockSize, 1024);
  EXPECT_EQ(after.countRead, 0);
  EXPECT_EQ(after.blockCount, 8);
  EXPECT_NE(getNumber(0, CMD_ACQ_STATE).value, 3) << "the check started nothing";
  // Every case of the result table is one the check could not perform.
  const TextAnswer answer = getText("BoardId0/AIALL", "amplifieroffset", 1 << 22);
  ASSERT_EQ(answer.result, 0);
  EXPECT_EQ(answer.text.find("TestCount"), std::string::npos) << "finished: " << answer.text;
  EXPECT_EQ(answer.text.find("Result=\"True\""), std::string::npos) << answer.text;
  // Nothing is left armed.
  EXPECT_EQ(setText("BoardId0/AIALL", "amplifieroffset", "1 ms"), 0);
}

INSTANTIATE_TEST_SUITE_P(ListedAndEdited, BalanceCheckWithNothingToMeasure,
                         ::testing::Values(NothingToMeasure{"Dlv4312", "02000005", {}},
                                           NothingToMeasure{
                                               "Lv4130WithoutShort",
                                               "02000001",
                                               {{R"(BoardName="4130-LV")", "<ID0>Short</ID0>", "<ID0>DIFF</ID0>"}}}),
                         PrintedCaseName());

// The sensor check measures only the channels whose mode offers it: on the
// listed eight-channel 43xx MULTI board the bridge channel, not the voltage
// channels beside it.
class SensorBalanceOnTheMultiBoard : public multi_43xx::OneEntryTest {};

TEST_F(SensorBalanceOnTheMultiBoard, MeasuresTheBridgeChannelOnly) {
  ASSERT_NO_FATAL_FAILURE(open(multi_43xx::k8));
  ASSERT_EQ(setText("BoardId0/AIALL", "Used", "True"), 0);
  ASSERT_EQ(setText("BoardId0/AI2", "Mode", "Bridge"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const Snapshot before = snapshot();

  ASSERT_EQ(setText("BoardId0/AIALL", "sensoroffset", "10 ms"), 0);
  EXPECT_TRUE(snapshot() == before) << "configuration and ring geometry restored";
  const TextAnswer answer = getText("BoardId0/AIALL", "sensoroffset", 1 << 22);
  ASSERT_EQ(answer.result, 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(answer.text.c_str())) << answer.text;
  std::vector<std::string> targets;
  for (const pugi::xpath_node& found : doc.select_nodes("//BoardId0/Check")) {
    const pugi::xml_node check = found.node();
    targets.push_back(check.attribute("Target").value());
    EXPECT_STREQ(check.attribute("Type").value(), "Sensor Balance Test");
    EXPECT_STREQ(check.attribute("Passed").value(), "True") << answer.text;
  }
  EXPECT_EQ(targets, std::vector<std::string>{"AI2"}) << answer.text;
  // Nothing is left armed.
  EXPECT_EQ(setText("BoardId0/AIALL", "sensoroffset", "1 ms"), 0);
}

}  // namespace
}  // namespace korva_host
