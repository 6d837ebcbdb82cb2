// The 43xx ACC boards through the exports: each listed entry opened on a
// simulated board; every channel's front-end chips (behind the PCA9546 at
// 8-bit address 0xE0: even channels on bus 0x40000, odd ones on 0x80000,
// one multiplexer port for two channels) and the FPGA registers read back
// through the simulator's queries after the host's settings and updates.
#include <cstdio>
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "sim_support.h"

namespace korva_host {
namespace {

using Settings = std::vector<std::pair<std::string, std::string>>;

struct Entry {
  const char* baseModel;
  int channels;
};
constexpr Entry k4{"0200000C", 4};
constexpr Entry k8{"0200000D", 8};

std::string oneSimulated(const Entry& entry) {
  return loggerSection("LogDeveloperDebug") +
         simulatedBoards({std::string("<KEY BaseModel='") + entry.baseModel +
                          "' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                          "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// The chip behind AI channel `channel`'s multiplexer port, as the
// simulator describes it: its part number and 7-bit address text.
pugi::xml_node frontEndChip(pugi::xml_document& document, int channel, const std::string& part,
                            const std::string& address = {}) {
  const char* bus = channel % 2 == 0 ? "40000" : "80000";
  const TextAnswer answer = getText(kSystemSim, std::string("<i2c board='0' address='0xE0' clock='") + bus + "'/>");
  EXPECT_EQ(answer.result, 0) << answer.text;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  const std::string port = std::to_string(channel / 2);
  for (pugi::xml_node portNode : document.child("Device").children("Channel")) {
    if (port != portNode.attribute("Number").value()) continue;
    for (pugi::xml_node chip : portNode.children("Device"))
      if (part == chip.attribute("PartNumber").value() &&
          (address.empty() || address == chip.attribute("Address").value()))
        return chip;
  }
  ADD_FAILURE() << "no " << part << " " << address << " behind AI" << channel << "\n" << answer.text;
  return {};
}

// An expander's register group ("Output", "Configuration"), port 0 in bits
// 7..0; all ones when not described.
uint32_t expanderGroup(int channel, const char* part, const char* address, const std::string& semantic) {
  pugi::xml_document document;
  const pugi::xml_node chip = frontEndChip(document, channel, part, address);
  for (pugi::xml_node group : chip.child("MemoryDump").children("RegisterGroup")) {
    if (semantic != group.attribute("Semantic").value()) continue;
    uint32_t value = 0;
    for (pugi::xml_node port : group.children())
      value |= static_cast<uint32_t>(std::stoul(port.text().get(), nullptr, 2))
               << (8 * port.attribute("Port").as_uint());
    return value;
  }
  ADD_FAILURE() << "no " << semantic << " group";
  return 0xFFFFFFFFu;
}

// The TCA6424 at 8-bit address 0x44 and the second TCA6408 at 0x42.
uint32_t tca6424(int channel, const char* semantic = "Output") {
  return expanderGroup(channel, "TCA6424", "0x22", semantic);
}
uint32_t tca6408(int channel, const char* semantic = "Output") {
  return expanderGroup(channel, "TCA6408", "0x21", semantic);
}

uint32_t mcp4725(int channel) {
  pugi::xml_document document;
  return frontEndChip(document, channel, "MCP4725").child("Registers").child("D").text().as_uint();
}

class Acc43xx : public HostTest {
 protected:
  void open(const Entry& entry) {
    writeConfiguration(oneSimulated(entry));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static void set(const std::string& target, const Settings& settings) {
    for (const auto& [item, value] : settings)
      EXPECT_GE(setText(target, item, value), 0) << target << " " << item << " " << value;
  }
  static void set(int channel, const Settings& settings) { set("BoardId0/AI" + std::to_string(channel), settings); }
  static void useAll(const Entry& entry) {
    for (int channel = 0; channel < entry.channels; ++channel)
      set(channel, {{"Used", "True"}, {"Mode", "Voltage"}, {"InputType", "Input"}});
  }
  static int update() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000); }
};

TEST_F(Acc43xx, BothEntriesOpenWithEveryExpanderPinAnOutput) {
  for (const Entry& entry : {k4, k8}) {
    SCOPED_TRACE(entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(entry));
    for (int channel = 0; channel < entry.channels; ++channel) {
      SCOPED_TRACE(channel);
      EXPECT_EQ(tca6424(channel, "Configuration"), 0u);
      EXPECT_EQ(tca6408(channel, "Configuration"), 0u);
      EXPECT_EQ(expanderGroup(channel, "TCA6408", "0x20", "Configuration"), 0u);
    }
    stop();
  }
}

TEST_F(Acc43xx, VoltageChannelsGetTheirInputModeNibbleAtTheirLocation) {
  const struct Case {
    Entry entry;
    uint32_t modes;  // locations 0, 4, 1, 5 (, 2, 6, 3, 7)
  } cases[] = {{k4, 0x00440044}, {k8, 0x44444444}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry.baseModel);
    ASSERT_NO_FATAL_FAILURE(open(c.entry));
    useAll(c.entry);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(simulatedBar1Register(0x40C0), c.modes);
    stop();
  }
}

}  // namespace
}  // namespace korva_host
