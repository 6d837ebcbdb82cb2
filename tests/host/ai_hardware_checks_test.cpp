// The AI hardware checks of a simulated 4130 LV through the exports: a
// check on the idle board runs inside its starting call, measures each
// channel's shorted input and calibration source in the listing's ranges
// and leaves one result document per channel; the board's settings come
// back as they were.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "host_acquisition_frees.h"
#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

// A test starts a check by writing a map name to a channel's item, then reads the same item back
// as XML, where checkOf picks the channel's "Check" element. On an idle board the result is there
// as soon as the write returns, so it is read without waiting. On an acquiring board the check
// advances only as the test frees blocks, so those tests poll in bounded loops. Snapshots from
// settings() before and after a call show whether the board was left as found.
constexpr const char* kSimBehaviour = "driver/api/KorvaSystemSim/SimBehaviour";

// AI0 starts at 2 V, which is none of the 10 V, 1 V and 0.1 V groups the standard test measures,
// so a range left behind by a check shows up when settings are compared.
class AiHardwareChecks : public OpenSimulated4130Lv {
 protected:
  void SetUp() override {
    // A fatal failure in the base SetUp returns only from that function. The macro makes this one
    // return too, so the settings below are not sent to a board that failed to open.
    ASSERT_NO_FATAL_FAILURE(OpenSimulated4130Lv::SetUp());
    ASSERT_EQ(setText("BoardId0/AI0", "range", "2 V"), 0);
    ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
  }
};

// Snapshot of what a check has to put back. Range and rate are compared as text, so a value that
// returns in a different spelling counts as a change.
struct Settings {
  std::string range, sampleRate;
  int32_t blockSize = 0, blockCount = 0;
  bool operator==(const Settings&) const = default;
};
Settings settings() {
  Settings s;
  s.range = getText("BoardId0/AI0", "range").text;
  s.sampleRate = getText("BoardId0/AcqProp", "SampleRate").text;
  api().GetParam_i32(0, CMD_BUFFER_BLOCK_SIZE, &s.blockSize);
  api().GetParam_i32(0, CMD_BUFFER_BLOCK_COUNT, &s.blockCount);
  return s;
}

int32_t acquisitionState() {
  // Starts at -1 so that a read which leaves it untouched cannot pass for the idle state 0.
  int32_t state = -1;
  EXPECT_EQ(api().GetParam_i32(0, CMD_ACQ_STATE, &state), 0);
  return state;
}

// The channel's "Check" element of the item's answer.
pugi::xml_node checkOf(pugi::xml_document& doc, const std::string& channel, const char* item = "hardwarecheck") {
  const TextAnswer answer = getText("BoardId0/" + channel, item, 1 << 20);
  EXPECT_EQ(answer.result, 0) << channel;
  EXPECT_TRUE(doc.load_string(answer.text.c_str())) << answer.text;
  // The node is a handle into doc, so the caller's document must outlive it. Without a matching
  // Target the node is null and tests false, which is why callers assert on it before reading
  // attributes.
  return doc.select_node(("//Check[@Target='" + channel + "']").c_str()).node();
}

// strtod stops at the unit, so "10V" gives 10 and "0 V" gives 0; text without a leading number
// also gives 0.
double number(const char* text) { return std::strtod(text, nullptr); }

TEST_F(AiHardwareChecks, WhatTheItemsRefuseStartsNothing) {
  // Names are checked per item: "standardtest" is refused by the range item, and the shortened
  // "standard" is refused where "StandardTest" is accepted.
  const struct {
    const char* item;
    const char* value;
  } cases[] = {{"hardwarecheck", "bogus"}, {"hardwarecheckrange", "standardtest"}, {"hardwarecheck", "standard"}};
  const Settings before = settings();
  for (const auto& c : cases) {
    EXPECT_EQ(setText("BoardId0/AI0", c.item, c.value), ERR_PARAM_INVALID) << c.item << " " << c.value;
    EXPECT_EQ(acquisitionState(), 0);
  }
  EXPECT_TRUE(settings() == before);
}

TEST_F(AiHardwareChecks, TheStandardTestMeasuresEveryChannelAndRestoresTheBoard) {
  // The simulated gain error is in percent and goes to AI5 alone, so a result stored under the
  // wrong channel would fail the verdicts below.
  ASSERT_EQ(setText(kSimBehaviour, "BoardId0/AI5", R"(<AI gain_deviation="0.3"/>)"), 0);
  const Settings before = settings();
  ASSERT_EQ(setText("BoardId0/AIAll", "hardwarecheck", "StandardTest"), 0);
  EXPECT_EQ(acquisitionState(), 0);
  EXPECT_TRUE(settings() == before) << "range, rate and ring geometry back";

  const struct {
    const char* range;
    double reference;  // the calibration source's level
  } groups[] = {{"10V", 8.0}, {"1V", 0.8}, {"0.1V", 0.08}};
  for (int c = 0; c < 8; ++c) {
    const std::string channel = "AI" + std::to_string(c);
    SCOPED_TRACE(channel);
    const double deviation = c == 5 ? 0.3 : 0.0;
    const char* verdict = c == 5 ? "OverLimit" : "True";
    pugi::xml_document doc;
    const pugi::xml_node check = checkOf(doc, channel);
    ASSERT_TRUE(check);
    EXPECT_STREQ(check.attribute("Type").value(), "HardwareCheck");
    EXPECT_STREQ(check.attribute("Test").value(), "AICheck");
    EXPECT_STREQ(check.attribute("Passed").value(), verdict);
    const std::string date = check.child_value("Date"), time = check.child_value("Time");
    EXPECT_TRUE(date.size() == 10 && date[2] == '.' && date[5] == '.') << date;
    EXPECT_TRUE(time.size() == 8 && time[2] == ':' && time[5] == ':') << time;
    EXPECT_TRUE(check.child("BaseBoardTemp"));
    EXPECT_TRUE(check.child("ConPanelTemp"));
    for (int id = 0; id < 3; ++id) {
      const pugi::xml_node group = check.child(("ID" + std::to_string(id)).c_str());
      ASSERT_TRUE(group) << id;
      EXPECT_STREQ(group.attribute("Device").value(), "ADC");
      EXPECT_STREQ(group.attribute("Range").value(), groups[id].range);
      EXPECT_STREQ(group.attribute("Passed").value(), verdict);
      const pugi::xml_node offset = group.child("Offset");
      EXPECT_STREQ(offset.attribute("RawMeas").value(), "0 V");
      EXPECT_STREQ(offset.attribute("RefValRaw").value(), "0 V");
      EXPECT_STREQ(offset.attribute("Unit").value(), "V");
      EXPECT_STREQ(offset.child_value(), "0 V");
      const double rangeVolts = number(groups[id].range);
      const std::string limit = offset.attribute("Limit").value();
      // 0.02 % of the range, doubled when the board runs 10 degrees or
      // more off its calibration temperature.
      const double limitMv = number(limit.c_str());
      // The limit text is read in mV: for the 10 V range 0.02 % is 2 mV, or 4 mV when doubled.
      EXPECT_TRUE(std::abs(limitMv - 0.2 * rangeVolts) < 1e-9 || std::abs(limitMv - 0.4 * rangeVolts) < 1e-9) << limit;
      const pugi::xml_node gain = group.child("Gain");
      // For AI5 in the 10 V group this is 8.0 * 1.003 = 8.024 V.
      const double expectedRaw = groups[id].reference * (1.0 + deviation / 100.0);
      // The tolerance scales with the range: about 1.6e-6 V at 10 V, while at 0.1 V the fixed 1e-7
      // makes up most of it.
      EXPECT_NEAR(number(gain.attribute("RawMeas").value()), expectedRaw, 1.25 * rangeVolts / 8388607.0 + 1e-7);
      EXPECT_STREQ(gain.attribute("OffsetCorrected").value(), "0 V");
      EXPECT_NEAR(number(gain.attribute("RefValRaw").value()), groups[id].reference, 1e-6);
      EXPECT_STREQ(gain.attribute("Unit").value(), "%");
      EXPECT_NEAR(number(gain.child_value()), deviation, 0.00003);
    }
    EXPECT_FALSE(check.child("ID3"));
  }
}

TEST_F(AiHardwareChecks, TheRangeCheckMeasuresTheChannelsRangeIntoItsOwnStore) {
  // This check runs before the range check, so its three groups would be lost if both items shared
  // one store; the reads at the end look for them.
  ASSERT_EQ(setText("BoardId0/AI3", "hardwarecheck", ""), 0);
  ASSERT_EQ(setText("BoardId0/AI3", "range", "1 V"), 0);
  ASSERT_EQ(setText("BoardId0/AI3", "hardwarecheckrange", "factorytest"), 0);
  pugi::xml_document rangeDoc;
  const pugi::xml_node range = checkOf(rangeDoc, "AI3", "hardwarecheckrange");
  ASSERT_TRUE(range);
  EXPECT_STREQ(range.child("ID0").attribute("Range").value(), "1V");
  EXPECT_STREQ(range.child("ID0").attribute("Passed").value(), "True");
  EXPECT_FALSE(range.child("ID1"));
  pugi::xml_document channelDoc;
  const pugi::xml_node channel = checkOf(channelDoc, "AI3");
  ASSERT_TRUE(channel);
  EXPECT_STREQ(channel.child("ID0").attribute("Range").value(), "10V");
  EXPECT_STREQ(channel.child("ID2").attribute("Range").value(), "0.1V");
}

TEST_F(AiHardwareChecks, ATestMapTheBoardLacksReportsNoTests) {
  // These names are accepted, unlike the refused ones above, but yield a document with verdict
  // "NA" and no groups.
  for (const char* map : {"ExcitationTest", "hsmulti_iepe_test"}) {
    ASSERT_EQ(setText("BoardId0/AIAll", "hardwarecheck", map), 0) << map;
    EXPECT_EQ(acquisitionState(), 0);
    for (int c = 0; c < 8; ++c) {
      pugi::xml_document doc;
      const pugi::xml_node check = checkOf(doc, "AI" + std::to_string(c));
      ASSERT_TRUE(check) << c;
      EXPECT_STREQ(check.attribute("Passed").value(), "NA");
      EXPECT_FALSE(check.child("ID0"));
    }
  }
}

TEST_F(AiHardwareChecks, AnotherMeasurementsRegistrationIsLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(startHostAcquisition(0, 1));
  // On the acquiring board the balance check returns at once and goes on
  // with the host's frees.
  ASSERT_EQ(setText("BoardId0/AI0", "amplifieroffset", "10 ms"), 0);
  EXPECT_EQ(setText("BoardId0/AIAll", "hardwarecheck", ""), ERR_DAQ_ALREADY_STARTED);
  // At most 400 rounds of 5 ms, so about two seconds of sleep before the test gives up. Freeing
  // what is available is what moves the balance check forward.
  for (int i = 0; i < 400; ++i) {
    int32_t available = 0;
    ASSERT_EQ(api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &available), 0);
    if (available > 0) {
      ASSERT_GE(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, available), 0);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const TextAnswer balance = getText("BoardId0/AI0", "amplifieroffset", 1 << 20);
    if (balance.text.find("<Check") != std::string::npos) break;
  }
  const TextAnswer balance = getText("BoardId0/AI0", "amplifieroffset", 1 << 20);
  EXPECT_NE(balance.text.find("<Check"), std::string::npos) << balance.text;
  api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0);
}

// Becomes true once the channel's document holds its first group; used as the condition that ends
// the freeing.
bool measured(const std::string& channel) {
  pugi::xml_document doc;
  const pugi::xml_node check = checkOf(doc, channel);
  return check && check.child("ID0");
}

TEST_F(AiHardwareChecks, OnAHostsAcquisitionTheHostsFreesDriveTheCheck) {
  ASSERT_NO_FATAL_FAILURE(startHostAcquisition(0, 4));
  ASSERT_EQ(setText("BoardId0/AIAll", "hardwarecheck", ""), 0);
  EXPECT_EQ(setText("BoardId0/AIAll", "hardwarecheck", ""), ERR_BOARD_ALREADY_STARTED) << "a run is on";
  EXPECT_TRUE(freeUntil([] { return measured("AI3"); }));
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    pugi::xml_document doc;
    const pugi::xml_node check = checkOf(doc, "AI" + std::to_string(c));
    ASSERT_TRUE(check);
    // The host acquires with four channels, so AI0 to AI3 are measured and AI4 to AI7 report "NA".
    EXPECT_STREQ(check.attribute("Passed").value(), c < 4 ? "True" : "NA");
    EXPECT_EQ(static_cast<bool>(check.child("ID2")), c < 4);
  }
  EXPECT_NE(acquisitionState(), 0) << "the host's acquisition runs on";

  // A stop of the host's acquisition ends the next run's open groups with
  // its code.
  ASSERT_EQ(setText("BoardId0/AIAll", "hardwarecheck", ""), 0);
  // The run under way: its first block handed over, the next one waiting.
  int handed = 0;
  // The first block is freed and the second only counted, so the stop below arrives while the run
  // still waits for data. Freeing both could let the run get further before the stop.
  for (int i = 0; i < 800 && handed < 2; ++i) {
    int32_t available = 0;
    ASSERT_EQ(api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &available), 0);
    if (available > 0) {
      if (handed == 0) {
        EXPECT_GE(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, available), 0);
      }
      ++handed;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(handed, 2) << "the host's acquisition delivers blocks";
  ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
  pugi::xml_document doc;
  const pugi::xml_node check = checkOf(doc, "AI0");
  ASSERT_TRUE(check);
  EXPECT_STREQ(check.attribute("Passed").value(), "SetupError");
  const pugi::xml_node last = check.child("ID2");
  EXPECT_STREQ(last.attribute("Passed").value(), "SetupError");
  EXPECT_NE(std::string(last.attribute("TestErrorCode").value()).find("-100201"), std::string::npos)
      << last.attribute("TestErrorCode").value();
  // A run still registered would refuse this start with ERR_BOARD_ALREADY_STARTED, as the second
  // start did earlier.
  EXPECT_EQ(setText("BoardId0/AIAll", "hardwarecheck", "ExcitationTest"), 0) << "nothing left open";
}

}  // namespace
}  // namespace korva_host
