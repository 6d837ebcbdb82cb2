// The bridge channels of the listed 5212 boards take every excitation their
// description lists for the "Bridge" mode, voltages and currents alike:
// each is accepted, reads back, and leaves the channel on a range the
// description lists for that mode in the range's own unit (mV/V on a
// voltage, mV/mA on a current); the channel's other settings are still
// taken afterwards.
#include <algorithm>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

struct BridgeBoard {
  const char* name;
  const char* key;
};

void PrintTo(const BridgeBoard& b, std::ostream* os) { printCase(os, {b.name}); }

const BridgeBoard kBoards[] = {
    {"5212 MULTI", "<KEY BaseModel='02000024' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"},
    {"5212 MULTI S1", "<KEY BaseModel='02000024' BaseVersion='01100' ConModel='FFFFFFFF' FeatureSet='00010000'/>"},
    {"5212 dSTG", "<KEY BaseModel='02000004' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"},
};

constexpr const char* kChannel = "BoardId0/AI0";

class BridgeCurrentExcitation : public HostTest, public ::testing::WithParamInterface<BridgeBoard> {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(
        loggerSection("LogOnError") +
        simulatedBoards({std::string(GetParam().key) + "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                        simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"})));
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), ERR_NONE);
  }
  static std::string read(const char* item) {
    const TextAnswer answer = getText(kChannel, item);
    EXPECT_EQ(answer.result, 0) << item;
    return answer.text;
  }
};

// "<number> <unit>" of a listed value.
std::string valueText(const pugi::xml_node value, const pugi::xml_node property) {
  return std::string(value.child_value()) + " " + property.attribute("Unit").value();
}

TEST_P(BridgeCurrentExcitation, EveryListedExcitationIsTakenWithAListedRange) {
  const TextAnswer described = getXml("BoardId0/BoardProperties", "ChannelProperties/AI0");
  ASSERT_EQ(described.result, 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(described.text.c_str()));
  const pugi::xml_node bridge = document.select_node("//Mode[@Mode='Bridge']").node();
  ASSERT_TRUE(bridge);
  std::vector<std::string> listedRanges;
  for (const pugi::xml_node range : bridge.children("range")) {
    for (const pugi::xml_node value : range.children()) listedRanges.push_back(valueText(value, range));
  }

  ASSERT_EQ(setText(kChannel, "Mode", "Bridge"), ERR_NONE);
  bool current = false;
  for (const pugi::xml_node excitation : bridge.children("Excitation")) {
    current = current || std::string(excitation.attribute("Unit").value()) == "mA";
    for (const pugi::xml_node value : excitation.children()) {
      const std::string text = valueText(value, excitation);
      SCOPED_TRACE(text);
      EXPECT_LE(setText(kChannel, "Excitation", text), 0);
      EXPECT_EQ(read("Excitation"), text);
      const std::string range = read("range");
      EXPECT_NE(std::find(listedRanges.begin(), listedRanges.end(), range), listedRanges.end()) << range;
      // The channel takes its other settings as before.
      const std::string shunt = read("shuntresistance");
      EXPECT_LE(setText(kChannel, "shuntresistance", shunt), 0) << shunt;
    }
  }
  EXPECT_TRUE(current) << "the description lists no current excitation";
  // Back on a voltage, the range is one of the voltage's again.
  const pugi::xml_node voltage = bridge.find_child_by_attribute("Excitation", "Unit", "V");
  ASSERT_TRUE(voltage);
  ASSERT_LE(setText(kChannel, "Excitation", valueText(voltage.last_child(), voltage)), 0);
  const std::string range = read("range");
  EXPECT_NE(std::find(listedRanges.begin(), listedRanges.end(), range), listedRanges.end()) << range;
  EXPECT_NE(range.find("mV/V"), std::string::npos) << range;
  EXPECT_LE(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
}

INSTANTIATE_TEST_SUITE_P(Boards, BridgeCurrentExcitation, ::testing::ValuesIn(kBoards), PrintedCaseName());

}  // namespace
}  // namespace korva_host
