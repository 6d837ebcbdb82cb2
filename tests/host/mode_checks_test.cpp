// The bridge mode checks through the exports. A 4130 LV has no bridge
// inputs and no mode-check definitions: each run stores one document per
// channel that reads "NA Check", starts nothing and leaves the board as it
// was; while another self-measurement is registered no run starts. On a
// 43XX_MULTI a bridge channel's ADC, excitation, completion and sense
// lines are measured against the simulator's bridge, on idle boards or
// beside the host's own acquisition.
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "host_acquisition_frees.h"
#include "multi_43xx_entries.h"
#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

struct ModeCheckItem {
  const char* item;
  const char* root;
};
constexpr ModeCheckItem kItems[] = {{"modecheck", "ModeCheck"},
                                    {"CompletionVoltageMeasurement", "CompletionVoltageMeasurement"},
                                    {"LineResistanceMeasurement", "LineResistanceMeasurement"}};

class ModeChecksOn4130Lv : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(loggerSection("LogDeveloperDebug") + oneSimulated4130Lv());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    ASSERT_EQ(setText("BoardId0/AI0", "range", "2 V"), 0);
  }
};

int32_t acquisitionState() {
  int32_t state = -1;
  EXPECT_EQ(api().GetParam_i32(0, CMD_ACQ_STATE, &state), 0);
  return state;
}

std::vector<std::string> attributeNames(const pugi::xml_node& node) {
  std::vector<std::string> names;
  for (const pugi::xml_attribute a : node.attributes()) names.emplace_back(a.name());
  return names;
}

TEST_F(ModeChecksOn4130Lv, EveryChannelReadsNotApplicableAndTheBoardIsUntouched) {
  const std::string rangeBefore = getText("BoardId0/AI0", "range").text;
  for (const ModeCheckItem& c : kItems) {
    SCOPED_TRACE(c.item);
    ASSERT_EQ(setText("BoardId0/AI0", c.item, ""), 0);
    EXPECT_EQ(acquisitionState(), 0) << "no acquisition started";
    EXPECT_EQ(getText("BoardId0/AI0", "range").text, rangeBefore);

    const TextAnswer answer = getText("BoardId0/AI0", c.item, 1 << 20);
    ASSERT_EQ(answer.result, 0);
    EXPECT_EQ(answer.text.rfind("<?xml version=\"1.0\"?>", 0), 0u) << answer.text;
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(answer.text.c_str())) << answer.text;
    const pugi::xml_node root = doc.document_element();
    EXPECT_STREQ(root.name(), c.root);
    const pugi::xml_node board = root.child("BoardId0");
    ASSERT_TRUE(board) << answer.text;
    EXPECT_EQ(attributeNames(board), (std::vector<std::string>{"ID", "BrdName", "Slot", "SerialNumber", "Passed"}));
    EXPECT_STREQ(board.attribute("ID").value(), "BoardId0");
    EXPECT_STRNE(board.attribute("BrdName").value(), "");
    EXPECT_STREQ(board.attribute("Passed").value(), "NA");
    const pugi::xml_node check = board.first_child();
    EXPECT_STREQ(check.name(), "Check");
    EXPECT_STREQ(check.attribute("Target").value(), "AI0");
    EXPECT_STREQ(check.attribute("Type").value(), "Mode Check");
    EXPECT_STREQ(check.attribute("Passed").value(), "NA Check");
    EXPECT_FALSE(check.next_sibling()) << "only the channel asked for";
    EXPECT_FALSE(check.child("ID0"));
  }
}

TEST_F(ModeChecksOn4130Lv, AllChannelsOfAllBoardsAndBeyondTheBoards) {
  ASSERT_EQ(setText("BoardId0/AIAll", "modecheck", ""), 0);
  pugi::xml_document doc;
  ASSERT_TRUE(doc.load_string(getText("BoardId0/AIAll", "modecheck", 1 << 20).text.c_str()));
  const pugi::xml_node board = doc.document_element().child("BoardId0");
  int checks = 0;
  for (const pugi::xml_node check : board.children("Check")) {
    EXPECT_STREQ(check.attribute("Target").value(), ("AI" + std::to_string(checks)).c_str());
    ++checks;
  }
  EXPECT_EQ(checks, 8);
  EXPECT_STREQ(board.attribute("Passed").value(), "NA");
  // Before any run of its class nothing is stored: a channel asked for
  // without a document has not passed.
  ASSERT_TRUE(doc.load_string(getText("BoardId0/AI0", "LineResistanceMeasurement", 1 << 20).text.c_str()));
  EXPECT_STREQ(doc.document_element().child("BoardId0").attribute("Passed").value(), "False")
      << "no line-resistance run yet";
}

TEST_F(ModeChecksOn4130Lv, AnotherRegisteredMeasurementRefusesTheRun) {
  const struct {
    const char* item;
    const char* value;
    const char* resultMark;  // what its answer holds once it is done
  } running[] = {{"amplifieroffset", "10 ms", "<Check"}, {"hardwarecheck", "", "<ID0"}};
  ASSERT_NO_FATAL_FAILURE(startHostAcquisition(0, 1));
  for (const auto& r : running) {
    SCOPED_TRACE(r.item);
    ASSERT_EQ(setText("BoardId0/AI0", r.item, r.value), 0);
    EXPECT_EQ(setText("BoardId0/AI0", "modecheck", ""), ERR_DAQ_ALREADY_STARTED);
    // The running check goes on with the host's frees.
    EXPECT_TRUE(freeUntil(
        [&] { return getText("BoardId0/AI0", r.item, 1 << 20).text.find(r.resultMark) != std::string::npos; }));
  }
  EXPECT_EQ(setText("BoardId0/AI0", "modecheck", ""), 0) << "nothing left registered";
  api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0);
  stop();
  EXPECT_EQ(linesWith(developerLog(), "Tried to start a Mode-Check, while one is in progress").size(), 2u);
}

// --- 43XX_MULTI --------------------------------------------------------------

// A bridge channel at 5 V whose ADC runs in its 10 V hardware range.
const multi_43xx::Settings kBridge = {
    {"Mode", "Bridge"}, {"InputType", "BRFULL"}, {"Excitation", "5 V"}, {"range", "1000 mV/V"}};

void setBridge(int board, int channel) {
  for (const auto& [item, value] : kBridge)
    ASSERT_EQ(setText("BoardId" + std::to_string(board) + "/AI" + std::to_string(channel), item, value), 0) << item;
}

// What the run changes and restores on a board: the channels' items, the
// rate and the ring.
std::vector<std::string> configurationOf(int board) {
  const std::string target = "BoardId" + std::to_string(board);
  std::vector<std::string> texts{getText(target + "/AcqProp", "SampleRate").text};
  for (int c = 0; c < 8; ++c)
    for (const char* item : {"Mode", "InputType", "range", "Excitation", "Used"})
      texts.push_back(getText(target + "/AI" + std::to_string(c), item).text);
  for (const int32_t command : {CMD_BUFFER_BLOCK_SIZE, CMD_BUFFER_BLOCK_COUNT})
    texts.push_back(std::to_string(getNumber(board, command).value));
  return texts;
}

int32_t acquisitionStateOf(int board) { return getNumber(board, CMD_ACQ_STATE).value; }

// The answer of the item on the target, parsed.
pugi::xml_node answerOf(pugi::xml_document& doc, const std::string& target, const char* item) {
  const TextAnswer answer = getText(target, item, 1 << 20);
  EXPECT_EQ(answer.result, 0);
  EXPECT_TRUE(doc.load_string(answer.text.c_str())) << answer.text;
  return doc.document_element();
}

double number(const char* text) { return std::strtod(text, nullptr); }

// A listed eight-channel entry in the slot.
std::string multiKey(int slot) {
  return std::string("<KEY BaseModel='") + multi_43xx::k8.baseModel + "' BaseVersion='" + multi_43xx::k8.baseVersion +
         "' ConModel='FFFFFFFF' FeatureSet='00000000'/><EncNumber>0</EncNumber><SlotNumber>" + std::to_string(slot) +
         "</SlotNumber>";
}

class ModeChecksOnMulti : public HostTest {
 protected:
  // One board, or three in slots 2 to 4; all open.
  void openBoards(int count) {
    const std::string enclosure = simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"});
    writeConfiguration(loggerSection("LogDeveloperDebug") +
                       (count == 1 ? simulatedBoards({multiKey(2)}, enclosure)
                                   : simulatedBoards({multiKey(2), multiKey(3), multiKey(4)}, enclosure)));
    ASSERT_EQ(start().result, 0);
    for (int b = 0; b < count; ++b) ASSERT_EQ(api().SetParam_i32(b, CMD_OPEN_BOARD, 0), 0) << b;
  }
};

TEST_F(ModeChecksOnMulti, ABridgeChannelsAdcAndExcitationPass) {
  ASSERT_NO_FATAL_FAILURE(openBoards(1));
  ASSERT_NO_FATAL_FAILURE(setBridge(0, 0));
  const std::vector<std::string> before = configurationOf(0);
  ASSERT_EQ(setText("BoardId0/AI0", "modecheck", ""), 0);
  EXPECT_EQ(acquisitionStateOf(0), 0);
  EXPECT_EQ(configurationOf(0), before);

  pugi::xml_document doc;
  const pugi::xml_node board = answerOf(doc, "BoardId0/AI0", "modecheck").child("BoardId0");
  EXPECT_STREQ(board.attribute("Passed").value(), "True");
  const pugi::xml_node check = board.child("Check");
  EXPECT_STREQ(check.attribute("Passed").value(), "True");
  const pugi::xml_node adc = check.find_child_by_attribute("Device", "ADC");
  ASSERT_TRUE(adc) << "an ADC group";
  EXPECT_STREQ(adc.attribute("Range").value(), "1000 mV/V");
  EXPECT_STREQ(adc.attribute("HWRange").value(), "10V");
  EXPECT_STREQ(adc.attribute("Passed").value(), "True");
  EXPECT_STREQ(adc.child_value("Offset"), "0 V");
  const pugi::xml_node gain = adc.child("Gain");
  EXPECT_STREQ(gain.attribute("RefValRaw").value(), "2 V");
  EXPECT_NEAR(number(gain.child_value()), 0.0, 0.00003);
  const pugi::xml_node excitation = check.find_child_by_attribute("Device", "Excitation");
  ASSERT_TRUE(excitation) << "an excitation group";
  EXPECT_STREQ(excitation.attribute("Range").value(), "5V");
  EXPECT_STREQ(excitation.attribute("Passed").value(), "True");
  const pugi::xml_node voltage = excitation.child("ExcitationVoltage");
  EXPECT_STREQ(voltage.attribute("RawMeas").value(), "5 V");
  EXPECT_STREQ(voltage.attribute("Limit").value(), "15 mV") << "10 mV and 0.1 % of 5 V";
  EXPECT_STREQ(voltage.child_value(), "0 V");
  EXPECT_FALSE(excitation.child("ExcitationVoltage-Current")) << "a voltage excitation has no current check";
}

// The completion reads half the excitation, less what the sense lines
// drop at the current of the simulated half bridge (two bridge
// resistances in series); the line resistance is that drop over the
// current the completion gives.
TEST_F(ModeChecksOnMulti, TheCompletionAndTheSenseLinesOfTheBridge) {
  ASSERT_NO_FATAL_FAILURE(openBoards(1));
  ASSERT_NO_FATAL_FAILURE(setBridge(0, 0));
  ASSERT_EQ(setText("BoardId0/AI0", "modecheck", ""), 0);
  const std::string modeCheck = getText("BoardId0/AI0", "modecheck", 1 << 20).text;
  const std::vector<std::string> before = configurationOf(0);

  ASSERT_EQ(setText("BoardId0/AI0", "CompletionVoltageMeasurement", ""), 0);
  pugi::xml_document doc;
  pugi::xml_node completion =
      answerOf(doc, "BoardId0/AI0", "CompletionVoltageMeasurement").select_node("//CompletionVoltage").node();
  ASSERT_TRUE(completion);
  EXPECT_STREQ(completion.attribute("RawMeas").value(), "2.5 V");
  // Half the full scale lies half a step of the 24-bit ADC off a code.
  const double halfStepPercent = 0.5 * (1000.0 / 8388607.0) / 500.0 * 100.0;
  EXPECT_NEAR(number(completion.child_value()), 0.0, halfStepPercent) << completion.child_value();
  EXPECT_STREQ(completion.attribute("Unit").value(), "%");
  EXPECT_STREQ(completion.parent().attribute("Passed").value(), "True");
  EXPECT_EQ(configurationOf(0), before);

  const double lineOhms = 0.5, bridgeOhms = 350.0, volts = 5.0;
  ASSERT_EQ(setText(kSystemSimBehaviour, "BoardId0/AI0", R"(<AI line_resistance="0.5"/>)"), 0);
  ASSERT_EQ(setText("BoardId0/AI0", "LineResistanceMeasurement", ""), 0);
  const pugi::xml_node group =
      answerOf(doc, "BoardId0/AI0", "LineResistanceMeasurement").select_node("//*[@Device='LineResistance']").node();
  ASSERT_TRUE(group);
  EXPECT_STREQ(group.attribute("Passed").value(), "True");
  const double current = volts / (2 * bridgeOhms);
  const double midPoint = volts / 2 - current * lineOhms;
  completion = group.child("CompletionVoltage");
  EXPECT_NEAR(number(completion.attribute("RawMeas").value()), midPoint, 2e-6);
  const pugi::xml_node line = group.child("LineResistance");
  const double v = number(line.attribute("RawMeas").value());
  const double i = number(line.attribute("MeasuredCurrent").value());
  EXPECT_NEAR(v, current * lineOhms, 2e-6);
  EXPECT_NEAR(i, midPoint / bridgeOhms, 1e-8) << "the completion over the bridge resistance";
  EXPECT_NEAR(number(line.child_value()), v / i, 0.01 * v / i);
  EXPECT_NEAR(number(line.child_value()), lineOhms, 0.01 * lineOhms);
  EXPECT_STREQ(line.attribute("Unit").value(), "Ohm");
  EXPECT_EQ(getText("BoardId0/AI0", "modecheck", 1 << 20).text, modeCheck) << "each class its own documents";
}

// Every attribute value and text of the document whose words hold one
// that reads as no number ("nan", "-nan", "inf", "-inf").
std::vector<std::string> wordsThatAreNoNumber(const pugi::xml_node& node) {
  std::vector<std::string> found;
  const auto check = [&](const std::string& text) {
    std::string word;
    for (std::size_t i = 0; i <= text.size(); ++i) {
      if (i < text.size() && text[i] != ' ') {
        word += static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        continue;
      }
      const std::string bare = !word.empty() && (word[0] == '-' || word[0] == '+') ? word.substr(1) : word;
      if (bare == "nan" || bare == "inf" || bare == "infinity") found.push_back(text);
      word.clear();
    }
  };
  for (const pugi::xml_attribute a : node.attributes()) check(a.value());
  if (node.type() == pugi::node_pcdata) check(node.value());
  for (const pugi::xml_node child : node.children()) {
    const std::vector<std::string> inner = wordsThatAreNoNumber(child);
    found.insert(found.end(), inner.begin(), inner.end());
  }
  return found;
}

// The line resistance is the sense lines' drop over the bridge current.
// At the Bridge default excitation of 0 V no current flows: the case ends
// as not set up and reads "NA", and its group does not pass; no document of the three checks carries a
// value that is no number. At 5 V the simulated 2 Ohm read 2.011 Ohm
// (the completion read over the nominal bridge resistance).
TEST_F(ModeChecksOnMulti, TheLineResistanceNeedsACurrent) {
  ASSERT_NO_FATAL_FAILURE(openBoards(1));
  const struct Case {
    int channel;
    const char* excitation;  // none: the listing's default
    double ohms;             // the value read; < 0: "NA", and the group does not pass
  } cases[] = {{0, nullptr, -1.0}, {1, "5 V", 2.011}};
  for (const Case& c : cases) {
    const std::string target = "BoardId0/AI" + std::to_string(c.channel);
    SCOPED_TRACE(target);
    for (const auto& [item, value] : kBridge) {
      if (item == "Excitation" && !c.excitation) continue;
      ASSERT_EQ(setText(target, item, item == "Excitation" ? c.excitation : value), 0) << item;
    }
    if (!c.excitation) {
      ASSERT_EQ(getText(target, "Excitation").text, "0 V");
    }
    ASSERT_EQ(setText(kSystemSimBehaviour, target, R"(<AI line_resistance="2"/>)"), 0);
    for (const ModeCheckItem& item : kItems) {
      ASSERT_EQ(setText(target, item.item, ""), 0) << item.item;
      pugi::xml_document doc;
      const pugi::xml_node root = answerOf(doc, target, item.item);
      EXPECT_EQ(wordsThatAreNoNumber(root), std::vector<std::string>{}) << item.item;
      if (std::string(item.item) != "LineResistanceMeasurement") continue;
      const pugi::xml_node line = root.select_node("//*[@Device='LineResistance']/LineResistance").node();
      ASSERT_TRUE(line);
      if (c.ohms < 0) {
        EXPECT_STRNE(line.parent().attribute("Passed").value(), "True");
        EXPECT_STREQ(line.child_value(), "NA");
      } else {
        EXPECT_STREQ(line.parent().attribute("Passed").value(), "True");
        EXPECT_NEAR(number(line.child_value()), c.ohms, 0.0005) << line.child_value();
        EXPECT_STREQ(line.attribute("Unit").value(), "Ohm");
      }
    }
  }
}

TEST_F(ModeChecksOnMulti, OneChannelOverItsLimitFailsTheBoard) {
  ASSERT_NO_FATAL_FAILURE(openBoards(1));
  for (int c = 0; c < 8; ++c) ASSERT_NO_FATAL_FAILURE(setBridge(0, c));
  // 0.3 % on a gain limit of 0.1 %.
  ASSERT_EQ(setText(kSystemSimBehaviour, "BoardId0/AI3", R"(<AI gain_deviation="0.3"/>)"), 0);
  ASSERT_EQ(setText("BoardId0/AIAll", "modecheck", ""), 0);
  pugi::xml_document doc;
  const pugi::xml_node board = answerOf(doc, "BoardId0/AIAll", "modecheck").child("BoardId0");
  int channel = 0;
  for (const pugi::xml_node check : board.children("Check")) {
    EXPECT_STREQ(check.attribute("Passed").value(), channel == 3 ? "OverLimit" : "True") << channel;
    ++channel;
  }
  EXPECT_EQ(channel, 8);
  EXPECT_STREQ(board.attribute("Passed").value(), "False");
}

// Board 0 acquires for the host on its AI0, boards 1 and 2 are idle: the
// run starts the idle boards and returns; the host's frees on board 0
// drive all three.
TEST_F(ModeChecksOnMulti, BesideTheHostsAcquisitionItsFreesDriveTheRun) {
  ASSERT_NO_FATAL_FAILURE(openBoards(3));
  for (int b = 0; b < 3; ++b) ASSERT_NO_FATAL_FAILURE(setBridge(b, 0));
  ASSERT_NO_FATAL_FAILURE(startHostAcquisition(0, 1));
  std::vector<std::vector<std::string>> before;
  for (int b = 0; b < 3; ++b) before.push_back(configurationOf(b));
  const auto allStored = [] {
    pugi::xml_document doc;
    return static_cast<bool>(answerOf(doc, "BoardIdAll/AI0", "modecheck").child("BoardId2").child("Check"));
  };

  ASSERT_EQ(setText("BoardIdAll/AI0", "modecheck", ""), 0);
  pugi::xml_document doc;
  const pugi::xml_node running = answerOf(doc, "BoardIdAll/AI0", "modecheck");
  EXPECT_STREQ(running.first_attribute().name(), "TestCount");
  EXPECT_STREQ(running.attribute("TestCount").value(), "Unknown");
  // Three boards, each an Offset, a Gain and an excitation case of 20 ms
  // and 100 ms.
  EXPECT_STREQ(running.attribute("EstDuration").value(), "1080");
  EXPECT_FALSE(running.first_child()) << "nothing stored while the run acquires";
  for (int b = 1; b < 3; ++b) EXPECT_NE(acquisitionStateOf(b), 0) << "test board " << b << " started";

  ASSERT_TRUE(freeUntil(allStored));
  // The host's board, done with its own steps before the boards it
  // drains, ends at its next completed average.
  ASSERT_TRUE(freeBlocks(2));
  const pugi::xml_node done = answerOf(doc, "BoardIdAll/AI0", "modecheck");
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    const pugi::xml_node board = done.child(("BoardId" + std::to_string(b)).c_str());
    EXPECT_STREQ(board.attribute("Passed").value(), "True");
    EXPECT_TRUE(board.child("Check").find_child_by_attribute("Device", "ADC"));
    EXPECT_EQ(configurationOf(b), before[b]);
  }
  EXPECT_EQ(acquisitionStateOf(1), 0) << "stopped when done";
  EXPECT_EQ(acquisitionStateOf(2), 0) << "stopped when done";
  EXPECT_NE(acquisitionStateOf(0), 0) << "the host's acquisition runs on";

  // The host stops its acquisition during the next run: every board ends,
  // its open cases SetupError, and board 0 stays stopped.
  ASSERT_EQ(setText("BoardIdAll/AI0", "modecheck", ""), 0);
  int handed = 0;
  for (int i = 0; i < 800 && handed < 2; ++i) {
    const NumberAnswer available = getNumber(0, CMD_BUFFER_AVAIL_NO_SAMPLE);
    ASSERT_EQ(available.result, 0);
    if (available.value > 0) {
      if (handed == 0) {
        EXPECT_GE(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, available.value), 0);
      }
      ++handed;
      continue;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  ASSERT_EQ(handed, 2) << "the host's acquisition delivers blocks";
  ASSERT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
  const pugi::xml_node stopped = answerOf(doc, "BoardIdAll/AI0", "modecheck");
  for (int b = 0; b < 3; ++b) {
    SCOPED_TRACE(b);
    EXPECT_STREQ(stopped.child(("BoardId" + std::to_string(b)).c_str()).child("Check").attribute("Passed").value(),
                 "SetupError");
    EXPECT_EQ(acquisitionStateOf(b), 0);
    EXPECT_EQ(configurationOf(b), before[b]);
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(acquisitionStateOf(0), 0) << "the host's acquisition stays stopped";
  EXPECT_EQ(setText("BoardId1/AI0", "modecheck", ""), 0) << "nothing left registered";
}

// A host's board with no case of its own (the channel asked for is not in
// use there) cannot drain the test boards: the run drains them itself and
// the host's acquisition goes on untouched.
TEST_F(ModeChecksOnMulti, AHostsBoardWithoutCasesLeavesTheDrainToTheRun) {
  ASSERT_NO_FATAL_FAILURE(openBoards(3));
  for (int b = 1; b < 3; ++b) ASSERT_NO_FATAL_FAILURE(setBridge(b, 7));
  ASSERT_NO_FATAL_FAILURE(startHostAcquisition(0, 1));
  ASSERT_EQ(setText("BoardIdAll/AI7", "modecheck", ""), 0);
  pugi::xml_document doc;
  const pugi::xml_node root = answerOf(doc, "BoardIdAll/AI7", "modecheck");
  EXPECT_STREQ(root.child("BoardId0").child("Check").attribute("Passed").value(), "NA Check");
  for (int b = 1; b < 3; ++b) {
    SCOPED_TRACE(b);
    EXPECT_STREQ(root.child(("BoardId" + std::to_string(b)).c_str()).attribute("Passed").value(), "True");
    EXPECT_EQ(acquisitionStateOf(b), 0);
  }
  EXPECT_NE(acquisitionStateOf(0), 0);
  EXPECT_EQ(setText("BoardId1/AI7", "modecheck", ""), 0) << "nothing left registered";
}

}  // namespace
}  // namespace korva_host
