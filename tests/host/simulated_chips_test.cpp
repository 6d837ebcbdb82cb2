// What a host sees of the simulated chips of an opened 4130 LV: the
// temperature sensor and the two EEPROMs described through the simulator's
// I2C query, and reached byte by byte through the raw I2C items.
#include "simulated_chip_query.h"

namespace korva_host {
namespace {

// The base64 text of a blank 32 KiB EEPROM: 43688 'A' and the padded end.
std::string blankEepromDump() {
  std::string dump(43688, 'A');
  dump.append("AAA=");
  return dump;
}

inline const std::string kBoardI2C = "BoardId0/i2c";

class SimulatedChips : public SimulatedChipsOf4130Lv {
 protected:
  // The LM73 on the base-board bus, with the pointer set to `pointer`
  // and a repeated START with its read address.
  static void readLm73From(const std::string& pointer) {
    set("i2cchannel", "4000000");
    set("ctrlbytenostop", "92 " + pointer);
    set("ctrlnostop", "93");
  }
  static std::string lm73Register(const char* name) {
    pugi::xml_document document;
    const pugi::xml_node dump = device(document, "0x92", "4000000").child("MemoryDump");
    return dump.find_child_by_attribute("Register", "Name", name).text().get();
  }
  // The whole memory of the EEPROM at 0x50 on the bus, as its dump text.
  static std::string eepromDump(const std::string& bus) {
    pugi::xml_document document;
    return device(document, "0xA0", bus).child("MemoryDump").text().get();
  }
};

TEST_F(SimulatedChips, TheTemperatureSensorDescribesItsRegisters) {
  pugi::xml_document document;
  const pugi::xml_node lm73 = device(document, "0x92", "4000000");
  EXPECT_STREQ(lm73.attribute("PartNumber").value(), "LM73");
  EXPECT_STREQ(lm73.attribute("Address").value(), "0x49");
  std::vector<std::pair<std::string, std::string>> registers;
  for (pugi::xml_node reg : lm73.child("MemoryDump").children("Register"))
    registers.emplace_back(reg.attribute("Name").value(), reg.text().get());
  // 25 degrees C, the bring-up's configuration 0x50, the power-on limits.
  EXPECT_EQ(registers, (std::vector<std::pair<std::string, std::string>>{
                           {"Temperature", "0000110010000000"},
                           {"Configuration", "0000000001010000"},
                           {"T_High", "0111111111100000"},
                           {"T_Low", "1000000000000000"},
                           {"Control_Status", "0000000000001000"},
                       }));
}

TEST_F(SimulatedChips, TheTemperatureSensorAnswersThroughItsPointer) {
  readLm73From("00");
  EXPECT_EQ(get("wordstop"), "0C80");
  readLm73From("01");
  EXPECT_EQ(get("bytestop"), "50") << "an 8-bit register";

  // A write after the pointer sets the register to that one byte.
  set("ctrlbytenostop", "92 02");
  set("wordstop", "1234");
  EXPECT_EQ(lm73Register("T_High"), "0000000000010010");

  // A pointer byte beyond the registers keeps the pointer; the low five
  // bits choose the register.
  set("ctrlbytestop", "92 01");
  set("ctrlbytestop", "92 07");
  set("ctrlnostop", "93");
  EXPECT_EQ(get("bytestop"), "50");
  set("ctrlbytestop", "92 00");
  set("ctrlbytestop", "92 21");
  set("ctrlnostop", "93");
  EXPECT_EQ(get("bytestop"), "50");
}

TEST_F(SimulatedChips, BothEepromsDescribeTheirWholeMemory) {
  for (const char* bus : {"2000000", "8000000"}) {
    SCOPED_TRACE(bus);
    pugi::xml_document document;
    const pugi::xml_node eeprom = device(document, "0xA0", bus);
    EXPECT_STREQ(eeprom.attribute("PartNumber").value(), "24LCxx");
    EXPECT_STREQ(eeprom.attribute("Address").value(), "0x50");
    EXPECT_STREQ(eeprom.attribute("ROMSize").value(), "32768");
    // 32768 zero bytes: 10922 groups of three, then two bytes and "=".
    const std::string dump = eeprom.child("MemoryDump").text().get();
    EXPECT_EQ(dump.size(), 43692u);
    EXPECT_EQ(dump, blankEepromDump());
  }
}

TEST_F(SimulatedChips, ARandomReadReturnsTheBytesAtTheAddress) {
  set("i2cchannel", "2000000");
  set("ctrlwordnostop", "A0 0110");
  set("wordnostop", "ABCD");
  set("bytestop", "EF");
  // Address bytes 0x01 0x10, then a repeated START with the read address.
  set("ctrlwordnostop", "A0 0110");
  set("ctrlnostop", "A1");
  EXPECT_EQ(get("bytenostop"), "AB");
  EXPECT_EQ(get("bytenostop"), "CD");
  EXPECT_EQ(get("bytestop"), "EF");
  EXPECT_EQ(eepromDump("8000000"), blankEepromDump()) << "the other EEPROM is untouched";
}

TEST_F(SimulatedChips, APageWriteWrapsInsideItsPage) {
  set("i2cchannel", "2000000");
  // 40 bytes 0x01..0x28 from 0x0010: the last 32 of them stay in page 0.
  set("ctrlwordnostop", "A0 0010");
  for (int word = 0; word < 20; ++word) {
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X", 2 * word + 1, 2 * word + 2);
    set(word == 19 ? "wordstop" : "wordnostop", text);
  }
  // 0x00..0x0F hold 0x11..0x20, 0x10..0x17 hold 0x21..0x28, 0x18..0x1F
  // hold 0x09..0x10, and every other byte is still 0 (Base64 of those 33
  // bytes, then the zeros).
  EXPECT_EQ(eepromDump("2000000"), "ERITFBUWFxgZGhscHR4fICEiIyQlJicoCQoLDA0ODxAA" + std::string(43644, 'A') + "AAA=");
}

TEST_F(SimulatedChips, AWriteEndedByARepeatedStartStoresNothingAndReadsWrap) {
  set("i2cchannel", "2000000");
  set("ctrlwordnostop", "A0 0200");
  set("wordnostop", "5555");
  set("ctrlnostop", "A1");
  EXPECT_EQ(get("bytestop"), "00");
  EXPECT_EQ(eepromDump("2000000"), blankEepromDump());

  // A read from the last byte goes on at byte 0.
  set("ctrlwordnostop", "A0 0000");
  set("bytestop", "5A");
  set("ctrlwordnostop", "A0 7FFF");
  set("ctrlnostop", "A1");
  EXPECT_EQ(get("wordstop"), "005A");
}

// The expanders still answer reads of what the bring-up wrote; a read on a
// bus where no chip drives is refused.
TEST_F(SimulatedChips, ReadsNeedAChipThatDrivesThem) {
  set("i2cchannel", "4000000");
  set("ctrlbytenostop", "78 03");
  set("ctrlnostop", "79");
  EXPECT_EQ(get("bytestop"), "00") << "the trigger-line expander's configuration: all outputs";
  set("ctrlnostop", "91");  // nobody's read address on this bus
  EXPECT_EQ(getText(kBoardI2C, "bytestop").result, ERR_GET_VALUE);
}

}  // namespace
}  // namespace korva_host
