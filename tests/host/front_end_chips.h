// What the simulator shows of board 0's channel front ends: the chips
// behind a port of its PCA9546 (8-bit address 0xE0), an expander's register
// group, the AD5667's codes, and the registers it captured for a channel's IIR stage.
#pragma once
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <utility>

#include "sim_support.h"

namespace korva_host {

// The chip whose part number begins with `part` (and whose 7-bit address
// text is `address`, when given) behind port `port` of the multiplexer on
// the I2C bus `bus` ("40000", "80000"); loaded into `document`.
inline pugi::xml_node frontEndChip(pugi::xml_document& document, const std::string& bus, int port,
                                   const std::string& part, const std::string& address = {}) {
  const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='0xE0' clock='" + bus + "'/>");
  EXPECT_EQ(answer.result, 0) << answer.text;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  for (pugi::xml_node portNode : document.child("Device").children("Channel")) {
    if (std::to_string(port) != portNode.attribute("Number").value()) continue;
    for (pugi::xml_node chip : portNode.children("Device"))
      if (std::string(chip.attribute("PartNumber").value()).starts_with(part) &&
          (address.empty() || address == chip.attribute("Address").value()))
        return chip;
  }
  ADD_FAILURE() << "no " << part << " " << address << " behind port " << port << " of bus " << bus << "\n"
                << answer.text;
  return {};
}

// The two DAC codes of the AD5667 behind port `port` of bus `bus`: A the
// excitation voltage, B the current limit; all ones when not described.
inline std::pair<uint32_t, uint32_t> ad5667Codes(const std::string& bus, int port) {
  pugi::xml_document document;
  uint32_t codes[2] = {0xFFFFFFFFu, 0xFFFFFFFFu};
  for (pugi::xml_node bank : frontEndChip(document, bus, port, "AD5667").children("Registers")) {
    const std::string dac = bank.attribute("DAC").value();
    codes[dac == "A" ? 0 : 1] = static_cast<uint32_t>(std::stoul(bank.child("D").text().get()));
  }
  return {codes[0], codes[1]};
}

// An expander's register group ("Output", "Configuration"), port 0 in bits
// 7..0; all ones when not described.
inline uint32_t expanderGroup(const pugi::xml_node& chip, const std::string& semantic) {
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

// The register values the simulator captured for the IIR stage at the
// control register `control` of the FPGA filter channel `location`, as
// hexadecimal texts by address text.
inline std::map<std::string, std::string> iirCapture(int location, uint32_t control) {
  const TextAnswer answer = getText(kSystemSim, "<iircoefficients board='0' channels='255'/>", 1 << 18);
  EXPECT_EQ(answer.result, 0) << answer.text;
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  std::map<std::string, std::string> values;
  const std::string path = "//IIRCoefficients[@Channel='" + std::to_string(location) + "']";
  for (const pugi::xpath_node& stage : document.select_nodes(path.c_str())) {
    if (stage.node().attribute("Ctrl_Offset").as_uint() != control) continue;
    for (pugi::xml_node reg : stage.node().children("Register"))
      values[reg.attribute("Address").value()] = reg.text().get();
  }
  return values;
}

// AI0 with the analog low-pass "Auto" over each IIR low-pass of the
// cases: bits 5..4 of its TCA6424 (read by `tca6424`) as the case says, and
// the channel still asks for "Auto"; a fixed 20 kHz low-pass (the first
// entry) gives 00.
struct AutomaticLowPassCase {
  const char* iir;
  uint32_t bits;
};
inline void expectAutomaticLowPass(std::initializer_list<AutomaticLowPassCase> cases,
                                   const std::function<uint32_t()>& tca6424) {
  const auto update = [] { return api().SetParam_i32(0, CMD_UPDATE_PARAM_AI, 100000); };
  for (const AutomaticLowPassCase& c : cases) {
    SCOPED_TRACE(c.iir);
    EXPECT_EQ(setText("BoardId0/AI0", "lpfilter_val", "Auto"), 0);
    EXPECT_EQ(setText("BoardId0/AI0", "iirfilter_val", c.iir), 0);
    EXPECT_EQ(update(), 0);
    EXPECT_EQ(tca6424() & 0x30u, c.bits);
    EXPECT_EQ(getText("BoardId0/AI0", "lpfilter_val").text, "Auto");
  }
  EXPECT_EQ(setText("BoardId0/AI0", "lpfilter_val", "20000"), 0);
  EXPECT_EQ(update(), 0);
  EXPECT_EQ(tca6424() & 0x30u, 0u);
}

}  // namespace korva_host
