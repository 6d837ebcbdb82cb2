// What a host sees of an opened simulated 4130 LV's clock generator and
// TEDS bridge: their descriptions through the simulator's I2C query, and
// their registers reached byte by byte through the raw I2C items.
#include <map>

#include "simulated_teds_bridge.h"

namespace korva_host {
namespace {

using SimulatedClockAndBridge = SimulatedChipsOf4130Lv;

// --- CY22150 --------------------------------------------------------------

struct ClockText {
  std::string frequency, sanity;
  bool operator==(const ClockText&) const = default;
};

struct Pll {
  std::map<std::string, std::string> clocks;  // name -> "frequency sanity"
  std::map<unsigned, unsigned> registers;     // address -> value
};

Pll readPll() {
  pugi::xml_document document;
  const TextAnswer answer = getText(kSystemSim, "<i2c board=\"0\" address=\"0xD2\" clock=\"1000000\"/>");
  EXPECT_EQ(answer.result, 0);
  EXPECT_TRUE(document.load_string(answer.text.c_str())) << answer.text;
  Pll pll;
  const pugi::xml_node device = document.child("Device");
  for (pugi::xml_node clock : device.child("Output").children("Clock"))
    pll.clocks[clock.attribute("Name").value()] =
        std::string(clock.child("Frequency").text().get()) + " " + clock.child("Sanity").text().get();
  for (pugi::xml_node reg : device.child("MemoryDump").children("Register"))
    pll.registers[std::stoul(reg.attribute("Address").value(), nullptr, 16)] = std::stoul(reg.text().get(), nullptr, 2);
  return pll;
}

// num / den to the nearest integer, halves up.
std::uint64_t rounded(std::uint64_t num, std::uint64_t den) { return den == 0 ? 0 : (2 * num + den) / (2 * den); }

// The output frequencies as the data sheet defines them, from a register
// dump, in exact integers: VCO = reference * Ptotal / Qtotal, then the
// divider the crosspoint chooses.
std::map<std::string, std::uint64_t> frequenciesOf(std::map<unsigned, unsigned> r) {
  const std::uint64_t reference = 12800000;
  const std::uint64_t qTotal = (r[0x42] & 0x7F) + 2;
  const std::uint64_t pTotal = 2 * (((r[0x40] & 3) << 8) | r[0x41]) + (r[0x42] >> 7) + 8;
  // A divider's source as num / den.
  const auto source = [&](unsigned control) {
    return (r[control] & 0x80) ? std::pair<std::uint64_t, std::uint64_t>{reference, 1}
                               : std::pair<std::uint64_t, std::uint64_t>{reference * pTotal, qTotal};
  };
  const auto [num1, den1] = source(0x0C);
  const auto [num2, den2] = source(0x47);
  const unsigned crossbar = r[0x44] << 16 | r[0x45] << 8 | r[0x46];  // six 3-bit fields from bit 23 down
  const char* names[] = {"LCLK1", "LCLK2", "LCLK3", "LCLK4", "CLK5", "CLK6"};
  std::map<std::string, std::uint64_t> result;
  for (unsigned i = 0; i < 6; ++i) {
    const unsigned src = (crossbar >> (21 - 3 * i)) & 7;
    std::uint64_t f = 0;
    if (r[0x09] & (1u << i)) {
      switch (src) {
        case 0:
          f = reference;
          break;
        case 1:
          f = rounded(num1, den1 * (r[0x0C] & 0x7F));
          break;
        case 2:
          f = rounded(num1, den1 * 2);
          break;
        case 3:
          f = rounded(num1, den1 * 3);
          break;
        case 4:
          f = rounded(num2, den2 * (r[0x47] & 0x7F));
          break;
        case 5:
          f = rounded(num2, den2 * 2);
          break;
        case 6:
          f = rounded(num2, den2 * 4);
          break;
        default:
          break;
      }
    }
    result[names[i]] = f;
  }
  return result;
}

void expectOutputsAgreeWithTheDump(const Pll& pll) {
  for (const auto& [name, frequency] : frequenciesOf(pll.registers)) {
    const auto it = pll.clocks.find(name);
    ASSERT_NE(it, pll.clocks.end()) << name;
    EXPECT_EQ(it->second.substr(0, it->second.find(' ')), std::to_string(frequency)) << name;
  }
}

TEST_F(SimulatedClockAndBridge, TheClockGeneratorDescribesItsOutputsAndRegisters) {
  pugi::xml_document document;
  const pugi::xml_node pll = device(document, "0xD2", "1000000");
  EXPECT_STREQ(pll.attribute("PartNumber").value(), "CY22150");
  EXPECT_STREQ(pll.attribute("Address").value(), "69H");
  EXPECT_STREQ(pll.child("ReferenceFrequency").attribute("Unit").value(), "Hz");
  EXPECT_STREQ(pll.child("ReferenceFrequency").text().get(), "12800000");
  std::vector<std::string> clocks, registers;
  for (pugi::xml_node clock : pll.child("Output").children("Clock")) clocks.push_back(clock.attribute("Name").value());
  for (pugi::xml_node reg : pll.child("MemoryDump").children("Register"))
    registers.push_back(reg.attribute("Address").value());
  EXPECT_EQ(clocks, (std::vector<std::string>{"LCLK1", "LCLK2", "LCLK3", "LCLK4", "CLK5", "CLK6"}));
  EXPECT_EQ(registers,
            (std::vector<std::string>{"09H", "0CH", "12H", "13H", "40H", "41H", "42H", "44H", "45H", "46H", "47H"}));
}

TEST_F(SimulatedClockAndBridge, TheClockOutputsFollowTheProgramming) {
  set("i2cchannel", "1000000");
  set("ctrlwordnostop", "D2 4004");
  set("wordstop", "1500");
  Pll pll = readPll();
  EXPECT_EQ(pll.registers[0x40], 0x04u);
  EXPECT_EQ(pll.registers[0x41], 0x15u);
  EXPECT_EQ(pll.registers[0x42], 0x00u);

  // Divider 1 at 8 from the 320 MHz VCO onto LCLK1, the only output on.
  for (const char* frame : {"D2 0C08", "D2 4420", "D2 4500", "D2 4600", "D2 0901"}) set("ctrlwordstop", frame);
  struct Step {
    const char* frame;  // a register write, or none
    ClockText lclk1;
  } steps[] = {
      {nullptr, {"40000000", "000000000"}},   {"D2 0C03", {"106666667", "000001000"}},  // DIV1N below 4
      {"D2 0C08", {"40000000", "000000000"}}, {"D2 4000", {"40000000", "100000000"}},   // charge pump 0 with Ptotal 50
      {"D2 4112", {"35200000", "000000000"}},                                           // Ptotal 44
      {"D2 44E0", {"0", "010000000"}},                                                  // source 7
  };
  for (const Step& step : steps) {
    if (step.frame) set("ctrlwordstop", step.frame);
    SCOPED_TRACE(step.frame ? step.frame : "start");
    pll = readPll();
    EXPECT_EQ(pll.clocks["LCLK1"], step.lclk1.frequency + " " + step.lclk1.sanity);
    for (const char* other : {"LCLK2", "LCLK3", "LCLK4", "CLK5", "CLK6"})
      EXPECT_EQ(pll.clocks[other], "0 000000000") << other;
    expectOutputsAgreeWithTheDump(pll);
  }

  // Every output on, each from another source.
  // Sources 0, 1, 3, 2, 4 and 5; divider 2 from the reference.
  for (const char* frame : {"D2 0C05", "D2 4787", "D2 4405", "D2 45A9", "D2 4640", "D2 093F"})
    set("ctrlwordstop", frame);
  expectOutputsAgreeWithTheDump(readPll());
}

TEST_F(SimulatedClockAndBridge, TheClockGeneratorReadsBackAndIgnoresOtherChipsTraffic) {
  set("i2cchannel", "1000000");
  set("ctrlwordstop", "D2 0C2B");
  set("ctrlbytenostop", "D2 0C");
  set("ctrlnostop", "D3");
  EXPECT_EQ(get("bytestop"), "2B");

  set("ctrlwordstop", "D2 0944");
  set("ctrlwordstop", "D2 4355");  // no register 0x43: refused by the chip
  const Pll before = readPll();
  EXPECT_EQ(before.registers.size(), 11u);
  // An open write, then a transfer for another chip.
  set("ctrlbytenostop", "D2 09");
  set("ctrlwordstop", "A0 0C55");
  const Pll after = readPll();
  EXPECT_EQ(after.registers, before.registers);
  EXPECT_EQ(after.registers.at(0x09), 0x44u);
  EXPECT_EQ(after.registers.at(0x0C), 0x2Bu);
}

// --- DS2482 and the routed 1-Wire line --------------------------------------

// x^8 + x^5 + x^4 + 1, least significant bit first, start 0.
std::uint8_t dallasCrc8(const std::vector<std::uint8_t>& bytes) {
  std::uint8_t crc = 0;
  for (std::uint8_t byte : bytes) {
    for (int bit = 0; bit < 8; ++bit, byte >>= 1) {
      const bool feedback = ((crc ^ byte) & 1) != 0;
      crc >>= 1;
      if (feedback) crc ^= 0x8C;
    }
  }
  return crc;
}

TEST_F(TedsBridge, TheBridgeDescribesItself) {
  pugi::xml_document document;
  const pugi::xml_node bridge = device(document, "0x30", "8000000");
  EXPECT_STREQ(bridge.attribute("PartNumber").value(), "DS2482");
  EXPECT_STREQ(bridge.attribute("Address").value(), "0x18");
  EXPECT_STREQ(bridge.attribute("NumChannels").value(), "1");
  std::vector<std::string> registers;
  for (pugi::xml_node reg : bridge.children("Register")) registers.push_back(reg.attribute("Name").value());
  EXPECT_EQ(registers, (std::vector<std::string>{"Status", "ReadData", "ChannelSelection", "Configuration"}));
}

TEST_F(TedsBridge, ASensorOnAnAiChannelAnswersWhenTheLineIsRoutedThere) {
  EXPECT_EQ(setText(kSystemSim1Wire, "BoardId0/AI5", "DS2431"), 0);
  route(5);
  const std::vector<std::uint8_t> rom = readRom();
  EXPECT_EQ(rom[0], 0x2D);
  EXPECT_EQ(rom[7], dallasCrc8({rom.begin(), rom.begin() + 7}));

  // The bridge lists the sensor on AI channel 5's line with that ROM.
  pugi::xml_document document;
  const pugi::xml_node line =
      device(document, "0x30", "8000000").child("OneWireChannel").find_child_by_attribute("Line", "Index", "5");
  char text[17] = {};
  for (int i = 0; i < 8; ++i) std::snprintf(text + 2 * i, 3, "%02X", rom[i]);
  EXPECT_STREQ(line.child("OneWireDevice").attribute("ROM").value(), text);

  // Channel 4 has no sensor: no presence pulse, busy shown once.
  route(4);
  set("ctrlbytestop", "30 B4");
  EXPECT_EQ(status(), "11");
  EXPECT_EQ(status(), "10");
  // Unplugged, channel 5 is silent too.
  EXPECT_EQ(setText(kSystemSim1Wire, "BoardId0/AI5", ""), 0);
  route(5);
  set("ctrlbytestop", "30 B4");
  EXPECT_EQ(status(), "11");
}

// A DS2431 with its serial number and a TEDS document on AI2, a sensor
// adapter on AI5: the bridge lists the ROM code the serial number makes on
// channel 2's line. There is no ninth channel.
TEST_F(TedsBridge, PluggedDevicesAreListedWithTheirRomCodes) {
  EXPECT_EQ(setText(kSystemSim1Wire, "BoardId0/AI2",
                    "DS2431(0000001A2B3C)|<TEDSData><MemoryRegion Name='EEPROM'><Data>"
                    "00112233445566778899AABBCCDDEEFF</Data></MemoryRegion></TEDSData>"),
            0);
  EXPECT_EQ(setText(kSystemSim1Wire, "BoardId0/AI5", "KAD-BR-V-200-V2"), 0);
  EXPECT_EQ(setText(kSystemSim1Wire, "BoardId0/AI8", "DS2431"), 120012);

  pugi::xml_document document;
  const pugi::xml_node lines = device(document, "0x30", "8000000").child("OneWireChannel");
  // Family 0x2D, the serial number least significant byte first, CRC-8.
  EXPECT_STREQ(lines.find_child_by_attribute("Line", "Index", "2").child("OneWireDevice").attribute("ROM").value(),
               "2D3C2B1A000000EC");
  EXPECT_TRUE(lines.find_child_by_attribute("Line", "Index", "5").child("OneWireDevice"));
  route(2);
  const std::vector<std::uint8_t> rom = readRom();
  EXPECT_EQ(rom, (std::vector<std::uint8_t>{0x2D, 0x3C, 0x2B, 0x1A, 0x00, 0x00, 0x00, 0xEC}));
}

}  // namespace
}  // namespace korva_host
