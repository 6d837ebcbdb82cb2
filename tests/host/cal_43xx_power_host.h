// The simulated 43xx POWER family boards of the calibration host tests, and
// the SUB module TEDS data a test host supplies in a board's AI TEDS
// extension document where the simulated modules' own TEDS do not reach
// it. The module values are those of the simulated modules.
#pragma once
#include <cstdint>
#include <optional>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "sim_support.h"

namespace korva_host {

// SetCalData(board, channel): the calibration of one channel alone.
inline constexpr int32_t kCalDataCommand = 0x0432;

struct FamilyBoard {
  const char* name;
  const char* baseModel;
  const char* baseVersion;
};
inline constexpr FamilyBoard kPower{"4340 POWER", "02000009", "02000"};
inline constexpr FamilyBoard kPowerV2{"4320M POWER 4 V2", "02000014", "01000"};
inline constexpr FamilyBoard kSub{"43xx SUB", "0200000F", "01000"};

// The board with the simulated SUB modules given as "<AIn>module</AIn>".
inline std::string oneSimulated(const FamilyBoard& board, const std::string& modules = {}) {
  return simulatedBoards({std::string("<KEY BaseModel='") + board.baseModel + "' BaseVersion='" + board.baseVersion +
                          "' ConModel='FFFFFFFF' FeatureSet='00000000'/><EncNumber>0</EncNumber>"
                          "<SlotNumber>2</SlotNumber>" +
                          (modules.empty() ? std::string() : "<ChannelModules>" + modules + "</ChannelModules>")},
                         simulatedEnclosures({"<KEY EncName='01FFFFF0'/>"}));
}

// The simulated module on the channel, as the configuration names it.
inline std::string simulatedModule(int channel, const std::string& module) {
  const std::string ai = "AI" + std::to_string(channel);
  return "<" + ai + ">" + module + "</" + ai + ">";
}

// One range's four calibration values: ADC minimum and maximum, displayed
// minimum and maximum.
struct ModuleRange {
  std::string adcMin, adcMax, displayedMin, displayedMax;
};

inline std::string property(const std::string& name, const std::string& value) {
  return "<Property Name='" + name + "'>" + value + "</Property>";
}

// A one-range template (55 or 56); an empty value leaves its property out.
inline std::string oneRangeTemplate(int number, const ModuleRange& r) {
  std::string text = "<Template Number='" + std::to_string(number) + "'>";
  const std::pair<const char*, const std::string*> values[] = {{"AdcMinValue", &r.adcMin},
                                                               {"AdcMaxValue", &r.adcMax},
                                                               {"AdcDisplayedMinValue", &r.displayedMin},
                                                               {"AdcDisplayedMaxValue", &r.displayedMax}};
  for (const auto& [name, value] : values)
    if (!value->empty()) text += property(name, *value);
  return text + "</Template>";
}

// A multi-range template (57) of the given amplifier type text; none
// leaves the property out.
inline std::string multiRangeTemplate(const std::optional<std::string>& amplifierType,
                                      const std::vector<ModuleRange>& ranges) {
  std::string text = "<Template Number='57'>";
  if (amplifierType) text += property("AmplifierType", *amplifierType);
  for (std::size_t i = 0; i < ranges.size(); ++i) {
    const std::string n = std::to_string(i);
    text += property("AdcMinValue" + n, ranges[i].adcMin) + property("AdcMaxValue" + n, ranges[i].adcMax) +
            property("AdcDisplayedMinValue" + n, ranges[i].displayedMin) +
            property("AdcDisplayedMaxValue" + n, ranges[i].displayedMax);
  }
  return text + "</Template>";
}

// The channel's TEDS data in the board's AI TEDS extension document, with
// the given templates.
inline int supplyModule(int channel, const std::string& templates) {
  const std::string ai = "AI" + std::to_string(channel);
  return setXml(
      "BoardId0/AITEDSEx0", ai,
      "<AITEDSEx><" + ai + "><TEDSData><TEDSInfo>" + templates + "</TEDSInfo></TEDSData></" + ai + "></AITEDSEx>");
}

// Reads the channel's TEDS chain through the exports, which keeps the
// module's templates in the board's AI TEDS extension document.
inline void readModule(int channel) {
  const TextAnswer answer = getText("BoardId0/AI" + std::to_string(channel), "tedsreadexchain");
  ASSERT_EQ(answer.result, 0) << answer.text;
  ASSERT_NE(answer.text.find("<Template"), std::string::npos) << answer.text;
}

// The channel's FPGA scaling: offset (0x100 + 8n) and gain (0x104 + 8n).
struct Scaling {
  uint32_t offset = 0;
  uint32_t gain = 0;
  bool operator==(const Scaling&) const = default;
};
inline void PrintTo(const Scaling& s, std::ostream* os) {
  char text[40];
  std::snprintf(text, sizeof text, "{offset %08X, gain %08X}", s.offset, s.gain);
  *os << text;
}
inline Scaling scalingOf(int channel) {
  const auto registers = simulatedBarRegisters(1);
  const auto at = [&](uint32_t offset) {
    const auto found = registers.find(offset);
    return found == registers.end() ? 0u : found->second;
  };
  return {at(0x100 + 8u * channel), at(0x104 + 8u * channel)};
}
// A scaling a test presets to see that nothing was written.
inline constexpr uint32_t kUntouchedWord = 0x5A5A5A5A;
inline constexpr Scaling kNothingWritten{kUntouchedWord, kUntouchedWord};
inline void presetScaling(int channel, uint32_t value) {
  for (uint32_t offset : {0x100u + 8u * channel, 0x104u + 8u * channel})
    ASSERT_EQ(api().SetParam_i32(0, bar1Register(offset), static_cast<int32_t>(value)), 0);
}

// The gain the scaling word stands for: mantissa / 524287 * 2^exponent.
inline double gainOf(uint32_t word) { return (word & 0xFFFFFFu) / 524287.0 * (1u << (word >> 24)); }

// The SUB configuration registers the simulator keeps for the channel, by
// offset.
inline std::map<uint32_t, uint32_t> subRegisters(int channel) {
  const TextAnswer answer =
      getText(kSystemSim, "<korvasubconfigregisters board='0' channel='" + std::to_string(channel) + "'/>");
  EXPECT_EQ(answer.result, 0);
  pugi::xml_document document;
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  std::map<uint32_t, uint32_t> values;
  for (pugi::xml_node reg : document.document_element().child("KorvaSubConfigRegisters").children("Register"))
    values[std::stoul(reg.attribute("Address").value(), nullptr, 16)] = std::stoul(reg.child_value(), nullptr, 16);
  return values;
}

// A test on one open board of the family with every channel used.
class FamilyBoardTest : public HostTest {
 protected:
  void open(const FamilyBoard& board, const std::string& modules = {}) {
    writeConfiguration(oneSimulated(board, modules));
    ASSERT_EQ(start().result, 0);
    ASSERT_EQ(api().SetParam_i32(0, CMD_OPEN_BOARD, 0), 0);
    for (int c = 0; c < 8; ++c) set(c, "Used", "True");
  }
  // Opens the board with a module on the channel: the simulated module of
  // that name, read through the exports, or else the templates supplied.
  void openWithModule(const FamilyBoard& board, int channel, const char* simulated, const std::string& templates) {
    if (simulated) {
      ASSERT_NO_FATAL_FAILURE(open(board, simulatedModule(channel, simulated)));
      ASSERT_NO_FATAL_FAILURE(readModule(channel));
    } else {
      ASSERT_NO_FATAL_FAILURE(open(board));
      ASSERT_EQ(supplyModule(channel, templates), 0);
    }
  }
  static void set(int channel, const std::string& item, const std::string& value) {
    EXPECT_EQ(setText("BoardId0/AI" + std::to_string(channel), item, value), 0)
        << channel << " " << item << " " << value;
  }
};

}  // namespace korva_host
