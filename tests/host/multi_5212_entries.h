// The listed 5212 MULTI entries as the host tests open them (the standard
// variant and the S1 variant), a simulated system with the entry in slot 2
// of an enclosure, a fixture that opens it, and the simulated chips of its
// buses: a channel's own bus (0x10000 << channel) and the base-board bus.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <string>

#include "front_end_chips.h"
#include "sim_support.h"

namespace korva_host::multi_5212 {

struct Entry {
  const char* name;
  const char* baseVersion;
  const char* featureSet;
  const char* displayName;
  bool standard;
};
inline constexpr Entry kStd{"standard", "01000", "00000000", "KORVA-5212-MULTI", true};
inline constexpr Entry kS1{"S1", "01100", "00010000", "KORVA-5212-MULTI-S1", false};
inline constexpr int kChannels = 8;

inline std::string oneSimulated(const Entry& entry, const std::string& logLevel) {
  return loggerSection(logLevel) +
         simulatedBoards({std::string("<KEY BaseModel='02000024' BaseVersion='") + entry.baseVersion +
                          "' ConModel='FFFFFFFF' FeatureSet='" + entry.featureSet +
                          "'/><EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>"},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// The bus word of the simulator's I2C query: a channel's own bus, or the
// base board's.
inline std::string channelBus(int channel) {
  char text[16];
  std::snprintf(text, sizeof text, "%X", 0x10000u << channel);
  return text;
}
inline const std::string kBaseBoardBus = "4000000";

// A host test on one listed entry, started and opened as board 0.
class OneEntryTest : public HostTest {
 protected:
  void open(const Entry& entry, int openResult = 0, const std::string& logLevel = "LogOnError") {
    writeConfiguration(oneSimulated(entry, logLevel));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), openResult);
    ASSERT_EQ(getText("BoardId0", "boardname").text, entry.displayName);
  }
  // The chip at the 8-bit address on the bus, loaded into `document`.
  static pugi::xml_node chip(pugi::xml_document& document, int address8, const std::string& bus) {
    const std::string request = "<i2c board=\"0\" address=\"0x" + hex(address8) + "\" clock=\"" + bus + "\"/>";
    const TextAnswer answer = getText(kSystemSim, request);
    EXPECT_EQ(answer.result, 0) << request;
    EXPECT_TRUE(document.load_string(answer.text.c_str())) << request << "\n" << answer.text;
    return document.child("Device");
  }
  // An expander's register group ("Output", "Configuration").
  static std::uint32_t expander(int address8, const std::string& bus, const std::string& semantic) {
    pugi::xml_document document;
    return expanderGroup(chip(document, address8, bus), semantic);
  }

 private:
  static std::string hex(int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%X", static_cast<unsigned>(value));
    return text;
  }
};

}  // namespace korva_host::multi_5212
