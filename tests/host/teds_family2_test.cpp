// The TEDS line switching of the family II boards through the exports, on
// simulated boards: the 43xx POWER and SUB bridges' channel selection (the
// DS2482-800 as the simulator describes it), the POWER channels without a
// TEDS line, the 5212 MULTI bridges of the channels' own buses, and the
// 5212 dACC and dSTG sensors read through the switches of their base-board
// bridge (the dACC's front-end words from the developer log).
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "boards_5212_entries.h"
#include "multi_5212_entries.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr char kAdapter[] = "KAD-BR-V-200-V2";

std::string oneSimulated(const char* baseModel, const char* baseVersion, const std::string& before = {}) {
  return before + simulatedBoards({std::string("<KEY BaseModel='") + baseModel + "' BaseVersion='" + baseVersion +
                                   "' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                                   "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                                  simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

std::string channel(int n) { return "BoardId0/AI" + std::to_string(n); }

class TedsFamily2 : public HostTest {
 protected:
  void open(const std::string& configuration) {
    writeConfiguration(configuration);
    ASSERT_NO_FATAL_FAILURE(skipSimulatedWaits());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  // The simulator's description of the DS2482 (8-bit 0x30) on the bus.
  static std::string bridge(const std::string& bus) {
    const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='0x30' clock='" + bus + "'/>");
    EXPECT_EQ(answer.result, 0) << bus;
    return answer.text;
  }
  static std::string selection(const std::string& bus) {
    pugi::xml_document document;
    EXPECT_TRUE(document.load_string(bridge(bus).c_str()));
    return document.select_node("//Register[@Name='ChannelSelection']").node().child_value();
  }
  // The "TEDSData" element of a "tedsreadex" answer; its result in `result`.
  static pugi::xml_node readEx(int n, pugi::xml_document& document, int& result) {
    const TextAnswer answer = getText(channel(n), "tedsreadex");
    result = answer.result;
    document.load_string(answer.text.c_str());
    return document.child("TEDSData");
  }
};

TEST_F(TedsFamily2, APowerChannelReadsItsOwnSensor) {
  ASSERT_NO_FATAL_FAILURE(open(oneSimulated("02000009", "02000")));
  ASSERT_EQ(setText(kSystemSim1Wire, channel(0), kAdapter), 0);
  ASSERT_EQ(setText(kSystemSim1Wire, channel(2), "DS2431(0000001A2B3C)"), 0);

  pugi::xml_document document;
  int result = -1;
  const pugi::xml_node teds = readEx(0, document, result);
  EXPECT_EQ(result, 0);
  EXPECT_STREQ(teds.child_value("TEDSType"), "DS2430A") << bridge("10000");
  EXPECT_TRUE(teds.child("TEDSInfo")) << "the adapter's TEDS decoded";
  EXPECT_EQ(selection("10000"), "0");

  // Each channel reaches its own line: AI2's chip, AI1's empty line.
  pugi::xml_document chip;
  EXPECT_STREQ(readEx(2, chip, result).child_value("SerialNumber"), "0000001A2B3C");
  EXPECT_EQ(selection("10000"), "2");
  pugi::xml_document empty;
  EXPECT_STREQ(readEx(1, empty, result).child_value("TEDSType"), "") << "no sensor on AI1";
  EXPECT_EQ(selection("10000"), "1");
}

TEST_F(TedsFamily2, PowerChannelsWithoutATedsLineAreRefusedWithoutTraffic) {
  ASSERT_NO_FATAL_FAILURE(open(oneSimulated("02000009", "02000")));
  ASSERT_EQ(setText(kSystemSim1Wire, channel(0), kAdapter), 0);
  pugi::xml_document document;
  int result = -1;
  ASSERT_NO_FATAL_FAILURE(readEx(3, document, result));
  const std::string before = bridge("10000");
  for (int n = 4; n < 8; ++n) {
    SCOPED_TRACE(n);
    // AI0's adapter would answer for them on channel 0 of the bridge.
    readEx(n, document, result);
    EXPECT_EQ(result, 100010);
    EXPECT_EQ(getText(channel(n), "tedsreadexchain").result, 100010);
    EXPECT_EQ(bridge("10000"), before) << "no 1-Wire traffic";
  }
}

TEST_F(TedsFamily2, SubChannelsSelectTheirBridgeChannels) {
  ASSERT_NO_FATAL_FAILURE(open(oneSimulated("0200000F", "01000")));
  ASSERT_EQ(setText(kSystemSim1Wire, channel(7), kAdapter), 0);
  pugi::xml_document document;
  int result = -1;
  EXPECT_STREQ(readEx(7, document, result).child_value("TEDSType"), "DS2430A");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(selection("10000"), "7");
  pugi::xml_document empty;
  EXPECT_STREQ(readEx(5, empty, result).child_value("TEDSType"), "");
  EXPECT_EQ(selection("10000"), "5");
}

TEST_F(TedsFamily2, MultiChannelsReachTheBridgeOfTheirOwnBus) {
  ASSERT_NO_FATAL_FAILURE(open(multi_5212::oneSimulated(multi_5212::kStd, "LogOnError")));
  ASSERT_EQ(setText(kSystemSim1Wire, channel(3), kAdapter), 0);
  pugi::xml_document document;
  int result = -1;
  EXPECT_STREQ(readEx(3, document, result).child_value("TEDSType"), "DS2430A");
  EXPECT_EQ(result, 0);
  // The neighbour's bridge has a line of its own.
  pugi::xml_document empty;
  EXPECT_STREQ(readEx(2, empty, result).child_value("TEDSType"), "");
}

// The 5212 dACC's front end of AI2 around a TEDS access: the simulated
// bridge on the base-board bus reaches a channel's line only while its
// front end is in the TEDS position and the common expander's bit 6 is low.
TEST_F(TedsFamily2, TheDaccFrontEndIsSwitchedForTheReadAndBroughtBack) {
  ASSERT_NO_FATAL_FAILURE(open(simulated5212(kDaccModel, loggerSection("LogFuncCalls"))));
  ASSERT_EQ(setText(kSystemSim1Wire, channel(2), kAdapter), 0);
  const uint32_t saved = channelWord(2, "Input");
  const uint32_t common = expanderRegisters(0x74, kBaseBoardBus, "Output");
  pugi::xml_document document;
  int result = -1;
  EXPECT_STREQ(readEx(2, document, result).child_value("TEDSType"), "DS2430A");
  EXPECT_EQ(result, 0);
  EXPECT_EQ(channelWord(2), saved);
  EXPECT_EQ(expanderRegisters(0x74, kBaseBoardBus, "Output"), common | 0x40);
  pugi::xml_document empty;
  EXPECT_STREQ(readEx(3, empty, result).child_value("TEDSType"), "") << "AI3's own line";

  stop();
  const std::string log = developerLog();
  const std::vector<uint32_t> words = channelWordWrites(log.substr(log.find("Item = 'tedsreadex'")), 2);
  ASSERT_GE(words.size(), 4u);
  const uint32_t teds = (saved & 0xDC92) | 0x1092;
  EXPECT_EQ(words[0], teds);
  EXPECT_EQ(words[1], teds | (saved & 0x2000));
  // Back over the half the AI updater used last, then the saved word.
  EXPECT_EQ(words[2] & 0xCFFF, saved & 0xCFFF);
  EXPECT_TRUE((words[2] & 0x3000) == 0x1000 || (words[2] & 0x3000) == 0x2000) << words[2];
  EXPECT_EQ(words[3], saved);
}

TEST_F(TedsFamily2, TheDstgReadsTheLineItSelects) {
  ASSERT_NO_FATAL_FAILURE(open(simulated5212(kDstgModel)));
  ASSERT_EQ(setText(kSystemSim1Wire, channel(5), kAdapter), 0);
  const uint32_t before = expanderRegisters(0x74, kBaseBoardBus, "Output");
  pugi::xml_document document;
  int result = -1;
  EXPECT_STREQ(readEx(5, document, result).child_value("TEDSType"), "DS2430A");
  EXPECT_EQ(result, 0);
  // The selection stays after the access.
  EXPECT_EQ(expanderRegisters(0x74, kBaseBoardBus, "Output"), (5u << 5) | (before & 0x1F));
  pugi::xml_document empty;
  EXPECT_STREQ(readEx(2, empty, result).child_value("TEDSType"), "");
  EXPECT_EQ(expanderRegisters(0x74, kBaseBoardBus, "Output"), (2u << 5) | (before & 0x1F));
}

}  // namespace
}  // namespace korva_host
