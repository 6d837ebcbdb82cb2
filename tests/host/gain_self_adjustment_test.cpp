// The gain self-adjustment of a simulated 4130 LV through the exports: a
// run on the idle board measures AI0's ranges of the listing, composes the
// divided ranges, writes the new gain factors and the administration data
// into the self-calibration document and that to the board's EEPROM, and
// leaves one "SelfJustageCheck" for the channel; the scaling then uses the
// new factors. The simulator's samples ignore the scaling registers, so a
// second run measures the same deviation again.
#include <chrono>
#include <cstdint>
#include <ctime>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <thread>
#include <vector>

#include "sim_support.h"
#include "vmpxi_api_codes.h"

namespace korva_host {
namespace {

// The groups of AI0's check in order: range, the calibration source's
// level of a measured range (0 for a composed one) and its hardware range id.
struct Group {
  const char* range;
  const char* reference;
  int id;
};
constexpr Group kGroups[] = {{"10V", "8 V", 10},    {"2V", "1.6 V", 8},    {"1V", "0.8 V", 7},
                             {"0.2V", "0.16 V", 5}, {"100V", nullptr, 13}, {"50V", nullptr, 12}};

std::string gainPath(int id) { return "SelfCal/AI0/ADC/Range/ID" + std::to_string(id) + "/Gain"; }

// The self-calibration document as the host reads it.
std::string selfCalDocument() {
  const TextAnswer answer = getText("BoardId0", "baseeepromselfcal", 1 << 22);
  EXPECT_EQ(answer.result, 0);
  return answer.text;
}

std::string selfCalNode(const std::string& path) {
  const TextAnswer answer = getXml("BoardId0/BaseEEPROMSelfCal", path);
  EXPECT_EQ(answer.result, 0) << path;
  pugi::xml_document document;
  if (!document.load_string(answer.text.c_str())) return answer.text;
  return document.document_element().child_value();
}

// Every element's path and own text, of the elements that hold no element.
std::map<std::string, std::string> leafTexts(const std::string& text) {
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(text.c_str()));
  std::map<std::string, std::string> texts;
  const auto walk = [&texts](const auto& self, const pugi::xml_node& node, const std::string& path) -> void {
    if (!node.find_child([](const pugi::xml_node& n) { return n.type() == pugi::node_element; })) {
      texts[path] = node.child_value();
      return;
    }
    for (const pugi::xml_node child : node.children())
      if (child.type() == pugi::node_element) self(self, child, path + "/" + child.name());
  };
  walk(walk, document.document_element(), std::string("/") + document.document_element().name());
  return texts;
}

struct Settings {
  std::string range, sampleRate, operationMode;
  bool operator==(const Settings&) const = default;
};
Settings settings() {
  return {getText("BoardId0/AI0", "range").text, getText("BoardId0/AcqProp", "SampleRate").text,
          getText("BoardId0/AcqProp", "OperationMode").text};
}

class GainSelfAdjustment : public OpenSimulated4130Lv {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(OpenSimulated4130Lv::SetUp());
    ASSERT_EQ(setText("BoardId0/AI0", "range", "10 V"), 0);
  }
  // A run on AI0 with the simulator's gain deviation in percent.
  void run(const char* deviation) {
    const std::string behaviour = std::string(R"(<AI gain_deviation=")") + deviation + R"("/>)";
    ASSERT_EQ(setText(kSystemSimBehaviour, "BoardId0/AI0", behaviour), 0);
    ASSERT_EQ(setText("BoardId0/AI0", "selfjustage", ""), 0);
  }
  // AI0's "Check" of the getter's answer.
  pugi::xml_node check(pugi::xml_document& document) {
    const TextAnswer answer = getText("BoardId0/AI0", "selfjustage", 1 << 20);
    EXPECT_EQ(answer.result, 0);
    EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
    return document.child("SelfJustage").child("BoardId0").child("Check");
  }
};

TEST_F(GainSelfAdjustment, BeforeAnyRunTheChannelIsUndone) {
  const TextAnswer answer = getText("BoardId0/AI0", "selfjustage", 1 << 20);
  ASSERT_EQ(answer.result, 0);
  EXPECT_EQ(answer.text.rfind("<SelfJustage>", 0), 0u) << "no declaration: " << answer.text;
  EXPECT_EQ(answer.text.find('\n'), std::string::npos) << answer.text;
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(answer.text.c_str()));
  const pugi::xml_node board = document.child("SelfJustage").child("BoardId0");
  ASSERT_TRUE(board) << answer.text;
  EXPECT_STREQ(board.attribute("BrdName").value(), "KORVA-4130-LV");
  EXPECT_TRUE(board.attribute("Slot"));
  EXPECT_TRUE(board.attribute("SerialNumber"));
  EXPECT_STREQ(board.attribute("Passed").value(), "Undone");
  const pugi::xml_node check = board.child("Check");
  EXPECT_STREQ(check.attribute("Target").value(), "AI0");
  EXPECT_STREQ(check.attribute("Type").value(), "HardwareCheckRange");
  EXPECT_STREQ(check.attribute("Test").value(), "SelfJustageCheck");
  EXPECT_STREQ(check.attribute("Passed").value(), "Undone");
  EXPECT_FALSE(check.next_sibling()) << answer.text;
}

// 0.5 % too much gain: each factor 1 / 1.005 = 0.995025 (six decimals).
TEST_F(GainSelfAdjustment, ARunWritesTheNewFactorsWhichTheScalingUses) {
  for (int c = 0; c < 8; ++c) ASSERT_EQ(setText("BoardId0/AI" + std::to_string(c), "Used", "True"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const std::map<uint32_t, uint32_t> registersBefore = simulatedBarRegisters(1);
  const Settings before = settings();
  const std::string selfCalBefore = selfCalDocument();
  // The whole EEPROM on the chip first: the reinit then reads back what
  // the run wrote, not the defaults.
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_BASEEEPROM_WRITE, 0), 0);
  ASSERT_NO_FATAL_FAILURE(run("0.5"));
  EXPECT_TRUE(settings() == before) << "range, rate and operation mode back";

  pugi::xml_document result;
  const pugi::xml_node check = this->check(result);
  ASSERT_TRUE(check);
  EXPECT_STREQ(check.attribute("Test").value(), "SelfJustageCheck");
  EXPECT_STREQ(check.attribute("Passed").value(), "True");
  for (const char* child : {"Date", "Time", "BaseBoardTemp", "ConPanelTemp"}) EXPECT_TRUE(check.child(child)) << child;
  for (std::size_t k = 0; k < std::size(kGroups); ++k) {
    const Group& g = kGroups[k];
    SCOPED_TRACE(g.range);
    const pugi::xml_node group = check.child(("ID" + std::to_string(k)).c_str());
    ASSERT_TRUE(group);
    EXPECT_STREQ(group.attribute("Range").value(), g.range);
    EXPECT_STREQ(group.attribute("Passed").value(), "True");
    const pugi::xml_node gain = group.child("Gain");
    EXPECT_STREQ(gain.attribute("Limit").value(), "1 %");
    EXPECT_STREQ(gain.attribute("Old_Gain").value(), "1.000000");
    EXPECT_STREQ(gain.attribute("New_Gain").value(), "0.995025");
    EXPECT_STREQ(gain.attribute("Meas_Gain").value(), "0.995025");
    if (g.reference) {
      EXPECT_STREQ(gain.attribute("RefValRaw").value(), g.reference);
      EXPECT_STREQ(group.child_value("Offset"), "0 V");
    }
  }
  EXPECT_FALSE(check.child("ID6"));

  // The document: the six factors and the administration data, nothing else.
  std::map<std::string, std::string> texts = leafTexts(selfCalDocument());
  for (const Group& g : kGroups) {
    const std::string path = "/BaseEEPROM/" + gainPath(g.id);
    EXPECT_EQ(texts[path], "0.995025") << path;
    texts.erase(path);
  }
  char today[16];
  const std::time_t now = std::time(nullptr);
  std::strftime(today, sizeof today, "%d.%m.%Y", std::localtime(&now));
  const std::string admin = "/BaseEEPROM/BoardInfo/SelfCal/";
  EXPECT_EQ(texts[admin + "Date"], today);
  const std::string time = texts[admin + "Time"];
  EXPECT_TRUE(time.size() == 8 && time[2] == ':' && time[5] == ':') << time;
  EXPECT_EQ(texts[admin + "BaseBoardTemp"], getText("BoardId0", "BaseTemp").text);
  EXPECT_EQ(texts[admin + "ConPanelTemp"], getText("BoardId0", "ConTemp").text);
  std::map<std::string, std::string> unchanged = leafTexts(selfCalBefore);
  for (const Group& g : kGroups) unchanged.erase("/BaseEEPROM/" + gainPath(g.id));
  for (const char* child : {"Date", "Time", "BaseBoardTemp", "ConPanelTemp"}) {
    texts.erase(admin + child);
    unchanged.erase(admin + child);
  }
  EXPECT_EQ(texts, unchanged);

  // The scaling: AI0's gain register follows the factor, its offset
  // register the gain; the other channels keep theirs.
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  const std::map<uint32_t, uint32_t> registersAfter = simulatedBarRegisters(1);
  const auto at = [](const std::map<uint32_t, uint32_t>& registers, uint32_t offset) {
    const auto found = registers.find(offset);
    return found == registers.end() ? 0.0 : static_cast<double>(found->second);
  };
  EXPECT_NEAR(at(registersAfter, 0x104), at(registersBefore, 0x104) * 0.995025, 2.0);
  // The offset register: steps over the gain, so they grow by 1 / 0.995025;
  // below zero bit 23 set and the magnitude's complement in bits 0..22.
  const auto steps = [&at](const std::map<uint32_t, uint32_t>& registers) {
    const auto word = static_cast<uint32_t>(at(registers, 0x100));
    return word & 0x800000u ? -static_cast<double>(~word & 0x7FFFFFu) : static_cast<double>(word);
  };
  EXPECT_NEAR(steps(registersAfter), steps(registersBefore) / 0.995025, 2.0);
  for (uint32_t offset = 0x108; offset < 0x140; offset += 4)
    EXPECT_EQ(at(registersAfter, offset), at(registersBefore, offset)) << std::hex << offset;

  // The board's EEPROM holds them: the reinit reads the same back.
  ASSERT_EQ(api().SetParam_i32(0, CMD_BOARD_REINIT, 0), 0);
  for (const Group& g : kGroups) EXPECT_EQ(selfCalNode(gainPath(g.id)), "0.995025") << gainPath(g.id);
  EXPECT_EQ(selfCalNode("BoardInfo/SelfCal/Date"), today);
}

// 3 % is beyond the 1 % limit: no factor is replaced, and the composed
// ranges, whose parts did not pass, are not composed.
TEST_F(GainSelfAdjustment, AFailedRunKeepsTheFactorsItFound) {
  ASSERT_NO_FATAL_FAILURE(run("0.5"));
  ASSERT_NO_FATAL_FAILURE(run("3"));
  pugi::xml_document result;
  const pugi::xml_node check = this->check(result);
  ASSERT_TRUE(check);
  EXPECT_STREQ(check.attribute("Passed").value(), "SetupError");
  for (std::size_t k = 0; k < std::size(kGroups); ++k) {
    const Group& g = kGroups[k];
    SCOPED_TRACE(g.range);
    const pugi::xml_node group = check.child(("ID" + std::to_string(k)).c_str());
    EXPECT_STREQ(group.attribute("Passed").value(), g.reference ? "OverLimit" : "SetupError");
    EXPECT_STREQ(group.child("Gain").attribute("Old_Gain").value(), "0.995025");
    EXPECT_STREQ(group.child("Gain").attribute("New_Gain").value(), "0.995025");
    EXPECT_EQ(selfCalNode(gainPath(g.id)), "0.995025");
  }
  // 0.995025 / 1.03
  EXPECT_STREQ(check.child("ID0").child("Gain").attribute("Meas_Gain").value(), "0.966044");
}

TEST_F(GainSelfAdjustment, AnAcquiringBoardIsRefused) {
  ASSERT_EQ(setText("BoardId0/AI0", "Used", "True"), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  ASSERT_EQ(api().SetParam_i32(0, CMD_START_ACQUISITION, 0), 0);
  const std::string selfCal = selfCalDocument();
  EXPECT_EQ(setText("BoardId0/AI0", "selfjustage", ""), ERR_BOARD_ALREADY_STARTED);
  EXPECT_EQ(selfCalDocument(), selfCal);
  pugi::xml_document result;
  EXPECT_STREQ(check(result).attribute("Passed").value(), "Undone");
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
}

// Another measurement drains the board: the start leaves its registration
// alone, and that measurement runs to its end on the host's frees.
TEST_F(GainSelfAdjustment, AnotherMeasurementsRegistrationIsLeftAlone) {
  ASSERT_NO_FATAL_FAILURE(startHostAcquisition(0, 1));
  ASSERT_EQ(setText("BoardId0/AI0", "amplifieroffset", "10 ms"), 0);
  EXPECT_EQ(setText("BoardId0/AI0", "selfjustage", ""), ERR_DAQ_ALREADY_STARTED);
  bool balanced = false;
  for (int i = 0; i < 800 && !balanced; ++i) {
    int32_t available = 0;
    ASSERT_EQ(api().GetParam_i32(0, CMD_BUFFER_AVAIL_NO_SAMPLE, &available), 0);
    if (available > 0) {
      ASSERT_GE(api().SetParam_i32(0, CMD_BUFFER_FREE_NO_SAMPLE, available), 0);
    }
    balanced = getText("BoardId0/AI0", "amplifieroffset", 1 << 20).text.find("<Check") != std::string::npos;
    if (!balanced) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_TRUE(balanced) << "the balance check ends on the host's frees";
  EXPECT_EQ(api().SetParam_i32(0, CMD_STOP_ACQUISITION, 0), 0);
}

// A board whose description lists no gain self-adjustment is restored at
// once: nothing is acquired, every channel reports that nothing applies.
TEST_F(GainSelfAdjustment, ABoardWithoutDefinitionReportsNA) {
  std::vector<std::pair<std::string, std::string>> files;
  if (!inInstalledCopy()) {
    files = listingsWith4130LvInsert("<GainSelfJustage", "<!--");
    std::string& listing = files[0].second;
    const std::size_t end = listing.find("</GainSelfJustage>", listing.find("BoardName=\"4130-LV\""));
    ASSERT_NE(end, std::string::npos);
    listing.insert(end + std::string("</GainSelfJustage>").size(), "-->");
  }
  if (runInInstalledCopy(KORVA_HOST_TEST_BINARY, files)) return;
  ASSERT_EQ(setText("BoardId0/AcqProp", "SampleRate", "5000"), 0);
  ASSERT_EQ(setText("BoardId0/AIAll", "selfjustage", ""), 0);
  int32_t state = -1;
  ASSERT_EQ(api().GetParam_i32(0, CMD_ACQ_STATE, &state), 0);
  EXPECT_EQ(state, 0);
  EXPECT_EQ(getText("BoardId0/AcqProp", "SampleRate").text, "5000");
  const TextAnswer answer = getText("BoardId0/AIAll", "selfjustage", 1 << 20);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  const pugi::xml_node board = document.child("SelfJustage").child("BoardId0");
  EXPECT_STREQ(board.attribute("Passed").value(), "NA");
  int channels = 0;
  for (pugi::xml_node check = board.child("Check"); check; check = check.next_sibling("Check"), ++channels) {
    EXPECT_STREQ(check.attribute("Passed").value(), "NA") << channels;
    EXPECT_FALSE(check.child("ID0")) << channels;
  }
  EXPECT_EQ(channels, 8);
}

// Two boards: the first drains the second, each ends on its own, and
// both are stopped, restored and adjusted.
class GainSelfAdjustmentOnTwoBoards : public OpenSimulated4130Lvs {};

TEST_F(GainSelfAdjustmentOnTwoBoards, TheFirstBoardDrainsTheSecond) {
  std::vector<std::string> rates;
  for (int b = 0; b < 2; ++b) {
    const std::string target = "BoardId" + std::to_string(b);
    ASSERT_EQ(setText(target + "/AI0", "range", "10 V"), 0);
    // Opposite deviations: each board's factors are its own.
    ASSERT_EQ(setText(kSystemSimBehaviour, target + "/AI0",
                      b == 0 ? R"(<AI gain_deviation="0.5"/>)" : R"(<AI gain_deviation="-0.5"/>)"),
              0);
    ASSERT_EQ(setText(target + "/AcqProp", "SampleRate", b == 0 ? "5000" : "20000"), 0);
    rates.push_back(getText(target + "/AcqProp", "SampleRate").text);
  }
  ASSERT_EQ(setText("BoardIdAll/AI0", "selfjustage", ""), 0);
  // 1 / 1.005 and 1 / 0.995
  const char* factors[] = {"0.995025", "1.005025"};
  for (int b = 0; b < 2; ++b) {
    SCOPED_TRACE(b);
    const std::string target = "BoardId" + std::to_string(b);
    int32_t state = -1;
    ASSERT_EQ(api().GetParam_i32(b, CMD_ACQ_STATE, &state), 0);
    EXPECT_EQ(state, 0);
    EXPECT_EQ(getText(target + "/AcqProp", "SampleRate").text, rates[static_cast<std::size_t>(b)]);
    const TextAnswer answer = getText(target + "/AI0", "selfjustage", 1 << 20);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
    const pugi::xml_node check = document.child("SelfJustage").child(target.c_str()).child("Check");
    EXPECT_STREQ(check.attribute("Passed").value(), "True") << answer.text;
    const TextAnswer gain = getXml(target + "/BaseEEPROMSelfCal", gainPath(10));
    EXPECT_NE(gain.text.find(factors[b]), std::string::npos) << gain.text;
  }
}

}  // namespace
}  // namespace korva_host
