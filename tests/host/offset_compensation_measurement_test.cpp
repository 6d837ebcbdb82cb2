// The offset compensation measurement through the exports on a simulated
// 4130 LV: each voltage channel's value in its current range, averaged and
// held against the listing's 5 mV. A board the host acquires is measured
// on its used channels in the host's frees and acquires on; an idle board
// is started, measured, stopped and has its settings back. Nothing reaches
// the self-calibration document.
#include <chrono>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

constexpr const char* kItem = "OffsetCompensationMeasurement";

struct Result {
  std::string text;
  pugi::xml_document document;
  pugi::xml_node board;
};

void read(const std::string& target, Result& result) {
  const TextAnswer answer = getText(target, kItem, 1 << 20);
  EXPECT_EQ(answer.result, 0);
  result.text = answer.text;
  ASSERT_TRUE(result.document.load_string(answer.text.c_str())) << answer.text;
  result.board = result.document.child(kItem).child("BoardId0");
}

std::string selfCalDocument() {
  const TextAnswer answer = getText("BoardId0", "baseeepromselfcal", 1 << 22);
  EXPECT_EQ(answer.result, 0);
  return answer.text;
}

int32_t acquisitionState() {
  int32_t state = -1;
  EXPECT_EQ(api().GetParam_i32(0, CMD_ACQ_STATE, &state), 0);
  return state;
}

// Every AI setting a run could touch, with the board's sample rate.
std::vector<std::string> settings() {
  std::vector<std::string> texts{getText("BoardId0/AcqProp", "SampleRate").text,
                                 getText("BoardId0/AcqProp", "OperationMode").text};
  for (int c = 0; c < 8; ++c)
    for (const char* item : {"Mode", "InputType", "Range", "Used"})
      texts.push_back(getText("BoardId0/AI" + std::to_string(c), item).text);
  return texts;
}

// The host's acquisition at 100000 Hz on all eight channels, with ten
// seconds of ring so that reading documents between frees cannot overrun
// it on a loaded machine.
void startAcquisitionAt100kHz() {
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "100000"), 0);
  for (int c = 0; c < 8; ++c) ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", "True"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, 1000), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, 1000), 0);
  for (const auto& [command, value] : {std::pair{CMD_UPDATE_PARAM_ALL, 0}, std::pair{CMD_UPDATE_PARAM_AI, 100000},
                                       std::pair{CMD_UPDATE_PARAM_ACQ, 0}, std::pair{CMD_UPDATE_PARAM_ACQ_BUFFER, 0}})
    ASSERT_EQ(api().SetParam_i32(0, command, value), 0) << std::hex << command;
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), 0);
}

// Frees the host's samples until the getter reports the board, reading the
// settings after every read to see that a get writes nothing.
void freeUntilDone(const std::string& target, Result& done, const std::vector<std::string>& expectedSettings) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    int32_t available = 0;
    ASSERT_EQ(api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &available), 0);
    if (available > 0) {
      ASSERT_GE(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, available), 0);
    }
    ASSERT_NO_FATAL_FAILURE(read(target, done));
    ASSERT_EQ(settings(), expectedSettings) << "a get changes no setting";
    if (done.board) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  FAIL() << "the run ends on the host's frees: " << done.text;
}

using OffsetCompensation = OpenSimulated4130Lv;

TEST_F(OffsetCompensation, BeforeAnyRunAVoltageChannelIsUndoneAndAnIepeChannelNA) {
  ASSERT_EQ(setText("BoardId0/AI3", "Mode", "IEPE"), 0);
  Result two;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AI2", two));
  ASSERT_TRUE(two.board) << two.text;
  EXPECT_STREQ(two.board.attribute("BrdName").value(), "KORVA-4130-LV");
  EXPECT_TRUE(two.board.attribute("Slot"));
  EXPECT_TRUE(two.board.attribute("SerialNumber"));
  EXPECT_STREQ(two.board.attribute("Passed").value(), "Undone");
  const pugi::xml_node check = two.board.child("Check");
  EXPECT_STREQ(check.attribute("Target").value(), "AI2");
  EXPECT_STREQ(check.attribute("Type").value(), "OffsetCompensation");
  EXPECT_STREQ(check.attribute("Passed").value(), "Undone");
  EXPECT_FALSE(check.next_sibling()) << two.text;

  Result three;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AI3", three));
  EXPECT_STREQ(three.board.attribute("Passed").value(), "NA") << three.text;
  EXPECT_STREQ(three.board.child("Check").attribute("Passed").value(), "NA") << three.text;
  // A board whose addressed channels take no part has nothing to run.
  ASSERT_EQ(setText("BoardId0/AI3", kItem, ""), 0);
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AI3", three));
  EXPECT_STREQ(three.board.attribute("Passed").value(), "NA") << three.text;
  EXPECT_EQ(acquisitionState(), 0);
}

TEST_F(OffsetCompensation, AHostAcquiredBoardIsMeasuredInItsFreesAndAcquiresOn) {
  ASSERT_EQ(setText("BoardId0/AI2", "InputType", "Short"), 0);
  ASSERT_NO_FATAL_FAILURE(startAcquisitionAt100kHz());
  const int32_t acquiring = acquisitionState();
  ASSERT_NE(acquiring, 0);
  const std::string selfCal = selfCalDocument();
  const std::vector<std::string> before = settings();

  // The start only arms the board: nothing is freed before the read, so a
  // start that measured itself would leave no running form to read.
  ASSERT_EQ(setText("BoardId0/AI2", kItem, ""), 0);
  Result running;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AI2", running));
  const pugi::xml_node root = running.document.document_element();
  EXPECT_FALSE(root.first_child()) << running.text;
  EXPECT_STREQ(root.attribute("EstDuration").value(), "2500 msec") << running.text;
  EXPECT_EQ(setText("BoardId0/AI2", kItem, ""), ERR_BOARD_ALREADY_STARTED);

  Result done;
  ASSERT_NO_FATAL_FAILURE(freeUntilDone("BoardId0/AI2", done, before));
  EXPECT_STREQ(done.board.attribute("Passed").value(), "True") << done.text;
  const pugi::xml_node check = done.board.child("Check");
  EXPECT_STREQ(check.attribute("Target").value(), "AI2");
  EXPECT_STREQ(check.attribute("Passed").value(), "True");
  EXPECT_TRUE(check.child("Date"));
  EXPECT_TRUE(check.child("Time"));
  const pugi::xml_node entry = check.child("ID0");
  EXPECT_STREQ(entry.attribute("Device").value(), "ADC");
  EXPECT_EQ(entry.attribute("Range").value(), getText("BoardId0/AI2", "Range").text);
  EXPECT_STREQ(entry.attribute("Passed").value(), "True");
  const pugi::xml_node value = entry.child("OffsetCompensation");
  EXPECT_STREQ(value.attribute("Limit").value(), "5 mV") << done.text;
  EXPECT_STREQ(value.child_value(), "0 V") << done.text;

  EXPECT_EQ(acquisitionState(), acquiring) << "the host's acquisition runs on";
  EXPECT_EQ(settings(), before);
  EXPECT_EQ(selfCalDocument(), selfCal);
  EXPECT_GT(takeScans(0, 1000, std::chrono::seconds(20)), 0) << "the host still reads its samples";
  // The next run is taken.
  EXPECT_EQ(setText("BoardId0/AI2", kItem, ""), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
}

// What the channel's input delivers is what the check holds: one period of
// AI5's simulated sawtooth (0.5 Hz, -6710885 counts over 200000 samples at
// 10 V full scale, 8388607 counts), and the calibration source driven by
// the reference at 7.5 V, beyond the 5 mV limit.
TEST_F(OffsetCompensation, TheChannelsOwnSignalIsMeasured) {
  const double lsb = 10.0 / 8388607;
  const struct {
    bool calSource;
    double volts;
    double tolerance;
    const char* passed;
  } cases[] = {
      {false, -6710885.0 / 200000 * lsb, 0.5e-5, "True"},
      {true, 7.5, lsb, "OverLimit"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.calSource ? "calibration source" : "sawtooth");
    if (c.calSource) {
      ASSERT_EQ(setText("BoardId0/AI5", "InputType", "CalSource"), 0);
      ASSERT_EQ(setText("BoardId0/ARef0", "Mode", "RefPosOutEn"), 0);
      ASSERT_EQ(setText("BoardId0/ARef0", "Value", "7.5 V"), 0);
      ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AREF, 100000), 0);
    }
    ASSERT_NO_FATAL_FAILURE(startAcquisitionAt100kHz());
    const std::vector<std::string> before = settings();
    ASSERT_EQ(setText("BoardId0/AI5", kItem, ""), 0);
    Result done;
    ASSERT_NO_FATAL_FAILURE(freeUntilDone("BoardId0/AI5", done, before));
    const pugi::xml_node check = done.board.child("Check");
    EXPECT_STREQ(check.attribute("Passed").value(), c.passed) << done.text;
    const std::string text = check.child("ID0").child_value("OffsetCompensation");
    ASSERT_GT(text.size(), 2u) << done.text;
    EXPECT_EQ(text.substr(text.size() - 2), " V") << text;
    EXPECT_NEAR(std::stod(text), c.volts, c.tolerance) << text;
    EXPECT_NE(acquisitionState(), 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
  }
}

TEST_F(OffsetCompensation, AnIdleBoardIsStartedMeasuredAndStoppedWithItsSettingsBack) {
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "20000"), 0);
  ASSERT_EQ(setText("BoardId0/AI2", "InputType", "Short"), 0);
  ASSERT_EQ(setText("BoardId0/AI3", "Mode", "IEPE"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000), 0);
  const std::string selfCal = selfCalDocument();
  const std::vector<std::string> before = settings();
  const auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(setText("BoardId0/AIAll", kItem, ""), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(2000))
      << "the start returns after the run";
  EXPECT_EQ(acquisitionState(), 0);
  EXPECT_EQ(settings(), before);
  EXPECT_EQ(selfCalDocument(), selfCal);

  Result all;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AIAll", all));
  std::vector<std::string> passed;
  for (const pugi::xml_node check : all.board.children("Check")) passed.emplace_back(check.attribute("Passed").value());
  ASSERT_EQ(passed.size(), 8u) << all.text;
  // An IEPE channel takes no part: it has no result of its own, and on a
  // board with cases it reads as never measured.
  const pugi::xml_node three = all.board.find_child_by_attribute("Check", "Target", "AI3");
  EXPECT_EQ(passed[3], "Undone") << all.text;
  EXPECT_FALSE(three.child("Date")) << all.text;
  const pugi::xml_node two = all.board.find_child_by_attribute("Check", "Target", "AI2");
  EXPECT_STREQ(two.attribute("Passed").value(), "True") << all.text;
  EXPECT_STREQ(two.child("ID0").child_value("OffsetCompensation"), "0 V") << all.text;
}

}  // namespace
}  // namespace korva_host
