// A simulated Bresk I/O module (listing entry "KORVA-Bresk-IO") through the
// exports: the front-end chips behind the multiplexers on the module's
// I2C bus 1 (8-bit 0xE0 for AI0..AI3, 0xE2 for AI4..AI7, port channel % 4),
// the module expander 0x42 and the FPGA registers, read back through the
// simulator's queries.
#pragma once
#include <pugixml.hpp>
#include <string>
#include <utility>
#include <vector>

#include "front_end_chips.h"
#include "sim_support.h"

namespace korva_host {

using Settings = std::vector<std::pair<std::string, std::string>>;

inline constexpr int kBreskChannels = 8;

inline std::string oneSimulatedBresk() {
  return loggerSection("LogDeveloperDebug") +
         simulatedBoards({"<KEY BaseModel='02000030' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
                          "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// The chip whose part number begins with `part` behind AI `channel`'s port.
inline pugi::xml_node breskFrontEndChip(pugi::xml_document& document, int channel, const std::string& part) {
  const std::string mux = channel < 4 ? "0xE0" : "0xE2";
  const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='" + mux + "' clock='1'/>");
  EXPECT_EQ(answer.result, 0) << answer.text;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  for (pugi::xml_node port : document.child("Device").children("Channel")) {
    if (std::to_string(channel % 4) != port.attribute("Number").value()) continue;
    for (pugi::xml_node device : port.children("Device"))
      if (std::string(device.attribute("PartNumber").value()).starts_with(part)) return device;
  }
  ADD_FAILURE() << "no " << part << " behind port " << channel % 4 << " of " << mux << "\n" << answer.text;
  return {};
}

// The front-end TCA6408's register group ("Output", "Configuration").
inline uint32_t breskFrontEnd(int channel, const char* semantic = "Output") {
  pugi::xml_document document;
  return expanderGroup(breskFrontEndChip(document, channel, "TCA6408"), semantic);
}

inline uint32_t breskTrim(int channel) {
  pugi::xml_document document;
  return breskFrontEndChip(document, channel, "TPL0401").child("Registers").child("WiperResistance").text().as_uint();
}

// The module TCA6408 at 0x42, not multiplexed.
inline uint32_t breskModuleExpander(const char* semantic = "Output") {
  const TextAnswer answer = getText(kSystemSim, "<i2c board='0' address='0x42' clock='1'/>");
  EXPECT_EQ(answer.result, 0) << answer.text;
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  return expanderGroup(document.child("Device"), semantic);
}

class BreskModule : public HostTest {
 protected:
  void open() {
    writeConfiguration(oneSimulatedBresk());
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
  }
  static void set(const std::string& target, const Settings& settings) {
    for (const auto& [item, value] : settings)
      EXPECT_LE(setText(target, item, value), 0) << target << " " << item << " " << value;
  }
  static void set(int channel, const Settings& settings) { set("BoardId0/AI" + std::to_string(channel), settings); }
  static void setAll(const Settings& settings) {
    for (int channel = 0; channel < kBreskChannels; ++channel) set(channel, settings);
  }
  static int update() { return api().SetParam_i32(0, CMD_UPDATE_PARAM_ALL, 0); }
  // The built listing with the edits below the module's EEPROM defaults,
  // in a copy of the library (see HostTest::runInInstalledCopy).
  bool runWithEepromEdits(const std::vector<std::pair<std::string, std::string>>& edits) {
    std::vector<ListingEdit> listingEdits;
    for (const auto& [text, replacement] : edits)
      listingEdits.push_back({"<BaseEEPROM Name=\"KORVA-Bresk-IO\">", text, replacement});
    return runInInstalledCopy(KORVA_HOST_TEST_BINARY, listingsWithEdits(listingEdits));
  }
};

}  // namespace korva_host
