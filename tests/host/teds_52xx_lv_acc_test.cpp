// The TEDS access of a simulated 52xx LV ACC through the exports: a Voltage
// channel's sensor behind its multiplexer port, released after the read,
// the front ends untouched; an IEPE channel's sensor read on its scan input
// after 20 ms, the channel back on its bias input with its word afterwards
// (the order of the steps is the family's unit test's).
#include <chrono>
#include <cstdint>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "front_end_chips.h"
#include "sim_support.h"

namespace korva_host {
namespace {

constexpr char kAdapter[] = "KAD-BR-V-200-V2";
constexpr uint32_t kInputSwitches = 1u << 0 | 1u << 2 | 1u << 3 | 1u << 14 | 1u << 15 | 1u << 21;

std::string oneSimulatedLvAcc() {
  return loggerSection("LogOnError") +
         simulatedBoards({"<KEY BaseModel='0200002A' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                          "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

std::string channel(int n) { return "BoardId0/AI" + std::to_string(n); }

class TedsLvAcc52xx : public HostTest {
 protected:
  void SetUp() override {
    HostTest::SetUp();
    writeConfiguration(oneSimulatedLvAcc());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  // The multiplexer of the channel as the simulator describes it.
  static std::string mux(int n) {
    const TextAnswer answer =
        getText(kSystemSim, std::string("<i2c board='0' address='") + (n < 4 ? "0xE0" : "0xE2") + "' clock='40000'/>");
    EXPECT_EQ(answer.result, 0);
    return answer.text;
  }
};

TEST_F(TedsLvAcc52xx, AVoltageChannelsSensorIsReadBehindItsPort) {
  ASSERT_EQ(setText(kSystemSim1Wire, channel(5), kAdapter), 0);
  pugi::xml_document chipDocument;
  const uint32_t word = expanderGroup(frontEndChip(chipDocument, "40000", 0, "TCA6424"), "Output");
  pugi::xml_document own;
  ASSERT_TRUE(own.load_string(mux(5).c_str()));
  const uint32_t ownWord =
      expanderGroup(own.select_node("//Channel[@Number='1']/Device[@PartNumber='TCA6424']").node(), "Output");
  const TextAnswer answer = getText(channel(5), "tedsreadex");
  ASSERT_EQ(answer.result, 0);
  pugi::xml_document document;
  ASSERT_TRUE(document.load_string(answer.text.c_str()));
  EXPECT_STREQ(document.child("TEDSData").child_value("TEDSType"), "DS2430A");
  pugi::xml_document after;
  ASSERT_TRUE(after.load_string(mux(5).c_str()));
  EXPECT_STREQ(after.child("Device").child_value("ControlRegister"), "00000000") << "the port released again";
  // AI5's bridge behind port 1 of 0xE2 did the read.
  EXPECT_STREQ(after.select_node("//Channel[@Number='1']/Device[@PartNumber='DS2482']/Register[@Name='Configuration']")
                   .node()
                   .child_value(),
               "00000101");
  // The front ends are not touched.
  EXPECT_EQ(expanderGroup(after.select_node("//Channel[@Number='1']/Device[@PartNumber='TCA6424']").node(), "Output"),
            ownWord);
  pugi::xml_document neighbour;
  EXPECT_EQ(expanderGroup(frontEndChip(neighbour, "40000", 0, "TCA6424"), "Output"), word);
}

TEST_F(TedsLvAcc52xx, AnIepeChannelIsReadOnItsScanInputAndPutBack) {
  for (const auto& [item, value] : std::vector<std::pair<std::string, std::string>>{
           {"Used", "True"}, {"Mode", "IEPE"}, {"InputType", "IEPEBias"}, {"Excitation", "4 mA"}})
    ASSERT_GE(setText(channel(1), item, value), 0) << item;
  ASSERT_EQ(api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0), 0);
  ASSERT_EQ(setText(kSystemSim1Wire, channel(1), kAdapter), 0);
  pugi::xml_document chipDocument;
  const uint32_t word = expanderGroup(frontEndChip(chipDocument, "40000", 1, "TCA6424"), "Output");
  ASSERT_EQ(word & kInputSwitches, 1u << 0 | 1u << 21) << "IEPEBias";

  const auto start = std::chrono::steady_clock::now();
  const TextAnswer answer = getText(channel(1), "tedsreadex");
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(answer.result, 0);
  EXPECT_NE(answer.text.find("<TEDSType>DS2430A</TEDSType>"), std::string::npos) << answer.text;
  EXPECT_GE(took, std::chrono::milliseconds(20)) << "the scan input settles";

  EXPECT_EQ(getText(channel(1), "InputType").text, "IEPEBias");
  pugi::xml_document after;
  EXPECT_EQ(expanderGroup(frontEndChip(after, "40000", 1, "TCA6424"), "Output"), word);
}

}  // namespace
}  // namespace korva_host
