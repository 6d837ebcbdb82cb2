// The three-wire line-resistance measurement through the exports, on a
// simulated 4130 LV and on the 5212 MULTI. The board has no three-wire inputs: with the listing as
// built it defines no measurement and every channel reports "NA"; with a
// definition added to its entry the cases are read, but its Voltage mode
// offers no excitation, so each of them ends SetupError without anything
// reaching the self-calibration document. A board the host acquires takes
// part on its used channels, its processing runs in the host's frees, and
// it goes on acquiring with its own settings back.
#include <chrono>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "multi_5212_entries.h"
#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

constexpr const char* kItem = "ThreeWireInternalLineResistance";

// Two ranges of two cases each; the 2 V cases set the channel's range, so
// that the restored configuration shows.
const std::string kDefinition = [] {
  const auto cases = [](const std::string& setting) {
    std::string text;
    for (const char* name : {"LineResistance0", "LineResistance1"})
      text += std::string("<") + name +
              "><Operation>Meas</Operation><PreTime Unit=\"ms\">20</PreTime><MeasTime Unit=\"ms\">100</MeasTime>"
              "<Limit Unit=\"Ohm\">50</Limit>" +
              setting + "</" + name + ">";
    return text;
  };
  return std::string("<ThreeWireInternalLineResistance Version=\"2\"><Checkpoint Range=\"10\" Unit=\"V\">") +
         cases("") + "</Checkpoint><Checkpoint Range=\"2\" Unit=\"V\">" +
         cases("<Setting Type=\"AI\" Path=\"\" Item=\"range\">2 V</Setting>") +
         "</Checkpoint></ThreeWireInternalLineResistance>";
}();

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

// The channels' "Passed" texts in order, from the board's "Check" elements.
std::vector<std::string> passedOfChecks(const pugi::xml_node& board) {
  std::vector<std::string> passed;
  int c = 0;
  for (pugi::xml_node check = board.child("Check"); check; check = check.next_sibling("Check"), ++c) {
    EXPECT_STREQ(check.attribute("Target").value(), ("AI" + std::to_string(c)).c_str());
    EXPECT_STREQ(check.attribute("Type").value(), kItem);
    EXPECT_FALSE(check.attribute("Test")) << "a three-wire check names no test";
    passed.emplace_back(check.attribute("Passed").value());
  }
  return passed;
}

class ThreeWireWithoutDefinition : public OpenSimulated4130Lv {};

TEST_F(ThreeWireWithoutDefinition, EveryChannelReportsNA) {
  Result one;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AI0", one));
  EXPECT_EQ(one.text.rfind("<ThreeWireInternalLineResistance>", 0), 0u) << "no declaration: " << one.text;
  EXPECT_EQ(one.text.find('\n'), std::string::npos) << one.text;
  ASSERT_TRUE(one.board) << one.text;
  EXPECT_STREQ(one.board.attribute("BrdName").value(), "KORVA-4130-LV");
  EXPECT_TRUE(one.board.attribute("Slot"));
  EXPECT_TRUE(one.board.attribute("SerialNumber"));
  EXPECT_STREQ(one.board.attribute("Passed").value(), "NA");
  EXPECT_EQ(passedOfChecks(one.board), std::vector<std::string>{"NA"});

  Result all;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AIAll", all));
  EXPECT_EQ(passedOfChecks(all.board), std::vector<std::string>(8, "NA")) << all.text;
}

TEST_F(ThreeWireWithoutDefinition, ARunChangesNothing) {
  ASSERT_EQ(setText("BoardId0/AI0", "range", "2 V"), 0);
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
  const std::string selfCal = selfCalDocument();
  Result before;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AIAll", before));
  ASSERT_EQ(setText("BoardId0/AIAll", kItem, ""), 0);
  EXPECT_EQ(acquisitionState(), 0);
  EXPECT_EQ(selfCalDocument(), selfCal);
  EXPECT_EQ(getText("BoardId0/AI0", "range").text, "2 V");
  EXPECT_EQ(getText("BoardId0/AcqProp", "SampleRate").text, "5000");
  Result after;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AIAll", after));
  EXPECT_EQ(after.text, before.text);
}

// The 4130 LV's entry with the definition.
class ThreeWireWithDefinition : public OpenSimulated4130Lv {
 protected:
  // False in the parent process, which has run the test in the copy.
  bool inCopyWithDefinition() {
    std::vector<std::pair<std::string, std::string>> files;
    if (!inInstalledCopy()) files = listingsWith4130LvInsert("</Variable>", kDefinition);
    return !runInInstalledCopy(KORVA_HOST_TEST_BINARY, files);
  }
};

TEST_F(ThreeWireWithDefinition, BeforeAnyRunEveryChannelIsUndone) {
  if (!inCopyWithDefinition()) return;
  Result all;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AIAll", all));
  EXPECT_STREQ(all.board.attribute("Passed").value(), "Undone");
  EXPECT_EQ(passedOfChecks(all.board), std::vector<std::string>(8, "Undone")) << all.text;
}

// Without an excitation item the idle board's cases end at once; it is
// not left acquiring and keeps its settings.
TEST_F(ThreeWireWithDefinition, AnIdleBoardsCasesEndSetupError) {
  if (!inCopyWithDefinition()) return;
  ASSERT_EQ(setText("BoardId0/AI0", "range", "10 V"), 0);
  const std::string selfCal = selfCalDocument();
  ASSERT_EQ(setText("BoardId0/AI0", kItem, ""), 0);
  EXPECT_EQ(acquisitionState(), 0);
  EXPECT_EQ(getText("BoardId0/AI0", "range").text, "10 V");
  EXPECT_EQ(selfCalDocument(), selfCal);
  Result all;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AIAll", all));
  std::vector<std::string> expected(8, "Undone");
  expected[0] = "SetupError";
  EXPECT_EQ(passedOfChecks(all.board), expected) << all.text;
  EXPECT_STREQ(all.board.attribute("Passed").value(), "SetupError");
  const pugi::xml_node check = all.board.child("Check");
  for (const char* child : {"Date", "Time", "ConPanelTemp", "BaseBoardTemp"}) EXPECT_TRUE(check.child(child)) << child;
  EXPECT_STREQ(check.child_value("BaseBoardTemp"), getText("BoardId0", "BaseTemp").text.c_str());
  EXPECT_FALSE(check.child("ID0")) << "four cases on the channel give no entry";
  // The run has ended: the next one is taken.
  EXPECT_EQ(setText("BoardId0/AI0", kItem, ""), 0);
}

TEST_F(ThreeWireWithDefinition, AHostAcquiredBoardIsMeasuredOnItsUsedChannelsAndAcquiresOn) {
  if (!inCopyWithDefinition()) return;
  ASSERT_EQ(setText("BoardId0/AI0", "range", "10 V"), 0);
  ASSERT_NO_FATAL_FAILURE(startHostAcquisition(0, 1));
  const int32_t acquiring = acquisitionState();
  ASSERT_NE(acquiring, 0);
  const std::string selfCal = selfCalDocument();
  ASSERT_EQ(setText("BoardIdAll/AIAll", kItem, ""), 0);
  Result running;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AIAll", running));
  const pugi::xml_node root = running.document.document_element();
  EXPECT_FALSE(root.first_child()) << running.text;
  const std::string estimate = root.attribute("EstDuration").value();
  EXPECT_TRUE(estimate.size() > 5 && estimate.substr(estimate.size() - 5) == " msec") << running.text;

  Result done;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (std::chrono::steady_clock::now() < deadline) {
    int32_t available = 0;
    ASSERT_EQ(api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &available), 0);
    if (available > 0) {
      ASSERT_GE(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, available), 0);
    }
    ASSERT_NO_FATAL_FAILURE(read("BoardId0/AIAll", done));
    if (done.board) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_TRUE(done.board) << "the run ends on the host's frees: " << done.text;
  std::vector<std::string> expected(8, "Undone");
  expected[0] = "SetupError";
  EXPECT_EQ(passedOfChecks(done.board), expected) << done.text;
  EXPECT_EQ(acquisitionState(), acquiring) << "the host's acquisition runs on";
  EXPECT_EQ(getText("BoardId0/AI0", "range").text, "10 V");
  EXPECT_EQ(getText("BoardId0/AcqProp", "SampleRate").text, "30000");
  EXPECT_EQ(selfCalDocument(), selfCal);
  // The host still reads its samples.
  EXPECT_GT(takeScans(0, 300, std::chrono::seconds(20)), 0);
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
}

// The 5212 MULTI S1 has three-wire resistance inputs: its channel is
// measured in the Resistance mode at both excitation currents, its entries
// go to the board's EEPROM, and the channel is back as it was. The
// simulator's resistance input reads 0 Ohm. The standard variant has no
// such input.
class ThreeWireOn5212Multi : public multi_5212::OneEntryTest {};

TEST_F(ThreeWireOn5212Multi, TheS1MeasuresItsLineResistanceIntoItsEeprom) {
  ASSERT_NO_FATAL_FAILURE(open(multi_5212::kS1));
  const std::string mode = getText("BoardId0/AI0", "Mode").text;
  const std::string range = getText("BoardId0/AI0", "Range").text;
  Result before;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AI0", before));
  EXPECT_EQ(passedOfChecks(before.board), std::vector<std::string>{"Undone"});

  ASSERT_EQ(setText("BoardId0/AI0", kItem, ""), 0);
  EXPECT_EQ(acquisitionState(), 0);
  EXPECT_EQ(getText("BoardId0/AI0", "Mode").text, mode);
  EXPECT_EQ(getText("BoardId0/AI0", "Range").text, range);
  Result after;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AIAll", after));
  std::vector<std::string> expected(multi_5212::kChannels, "Undone");
  expected[0] = "True";
  EXPECT_EQ(passedOfChecks(after.board), expected) << after.text;
  const pugi::xml_node entry = after.board.child("Check").child("ID0");
  EXPECT_STREQ(entry.attribute("Range").value(), "100 Ohm");
  std::vector<std::string> excitations;
  for (const pugi::xml_node item : entry.children("ThreeWireInternalLineResistance")) {
    excitations.emplace_back(item.attribute("Excitation").value());
    EXPECT_STREQ(item.attribute("Limit").value(), "50 Ohm");
    EXPECT_STREQ(item.child_value(), "0 Ohm");
  }
  EXPECT_EQ(excitations, (std::vector<std::string>{"1 mA", "10 mA"}));

  const std::string entries = R"(<ThreeWireLineRes><ID0 Excitation="1" ExcitationUnit="mA">0.000000</ID0>)"
                              R"(<ID1 Excitation="10" ExcitationUnit="mA">0.000000</ID1></ThreeWireLineRes>)";
  const auto lineRes = [] {
    const TextAnswer answer = getXml("BoardId0/BaseEEPROMSelfCal", "SelfCal/AI0/ThreeWireLineRes");
    EXPECT_EQ(answer.result, 0);
    return answer.text;
  };
  EXPECT_EQ(lineRes(), entries);
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_REINIT, 0), 0);
  EXPECT_EQ(lineRes(), entries) << "the board's EEPROM holds them";
  // A second run replaces them: one entry of each number.
  ASSERT_EQ(setText("BoardId0/AI0", kItem, ""), 0);
  EXPECT_EQ(lineRes(), entries);
}

TEST_F(ThreeWireOn5212Multi, TheStandardVariantReportsNA) {
  ASSERT_NO_FATAL_FAILURE(open(multi_5212::kStd));
  ASSERT_EQ(setText("BoardId0/AIAll", kItem, ""), 0);
  Result all;
  ASSERT_NO_FATAL_FAILURE(read("BoardId0/AIAll", all));
  EXPECT_EQ(passedOfChecks(all.board), std::vector<std::string>(multi_5212::kChannels, "NA")) << all.text;
}

}  // namespace
}  // namespace korva_host
