// A platform root whose machine description holds described board
// functions, the machine built over the listings installed beside the
// library, and the bridge commands of the I2C core as a driver sends them.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "korva_test/plat_root.h"
#include "pcisim/PciMachine.h"
#include "plat/devices.h"

namespace pcisim::testing {

inline const char kLegacyInstance[] = "PCI\\VEN_1172&DEV_0006&SUBSYS_00000000&REV_01\\4&1&0&10";
inline const char kPlain4130[] =
    "<KEY BaseModel='02000001' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
    "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber>";

inline std::string xmlEscaped(const std::string& text) {
  std::string out;
  for (char c : text) out += c == '&' ? std::string("&amp;") : std::string(1, c);
  return out;
}

inline std::string boardDevice(const std::string& instance, const std::string& board) {
  return "<device instance='" + xmlEscaped(instance) + "' bus='3' address='0x50000' service='korva'><board>" + board +
         "</board></device>";
}

class MachineFixture : public korva_test::PlatRootFixture {
 protected:
  void writeMachine(const std::string& devices) {
    std::filesystem::create_directories(root() / "machine");
    std::ofstream(plat::machineDescriptionPath()) << "<machine>" << devices << "</machine>";
  }
  // One legacy board function with the entry's children.
  ::testing::AssertionResult loadBoard(const std::string& board = kPlain4130) {
    writeMachine(boardDevice(kLegacyInstance, board));
    return load();
  }
  // The CAN board, its CAN data file beside the machine description.
  ::testing::AssertionResult loadCanBoard(const std::string& frames) {
    std::filesystem::create_directories(root() / "machine");
    std::ofstream(root() / "machine" / "frames.can", std::ios::binary) << frames;
    return loadBoard(
        "<KEY BaseModel='02000007' BaseVersion='01000' ConModel='FFFFFFFF' FeatureSet='00000000'/>"
        "<EncNumber>0</EncNumber><SlotNumber>2</SlotNumber><CANDataFile>frames.can</CANDataFile>");
  }
  // A controller register written through the SPI master of BAR 1.
  void writeCanRegister(std::uint32_t n, std::uint8_t address, std::uint8_t value) {
    setBar1(0x6004, value);
    setBar1(0x6000, address << 8 | 0x03 | 1u << (15 + n));
  }
  // The driver's configuration and start of reception, ending in the mode
  // of `canctrl`, and its stop.
  void startCanReception(std::uint32_t n, std::uint8_t canctrl = 0x00) {
    for (auto [address, value] : {std::pair<std::uint8_t, std::uint8_t>{0x0F, 0x80},
                                  {0x60, 0x64},
                                  {0x70, 0x60},
                                  {0x2B, 0x80},
                                  {0x0C, 0x0F},
                                  {0x0F, canctrl}})
      writeCanRegister(n, address, value);
  }
  void stopCanReception(std::uint32_t n) {
    for (auto [address, value] : {std::pair<std::uint8_t, std::uint8_t>{0x0F, 0x80}, {0x2B, 0}, {0x0C, 0}})
      writeCanRegister(n, address, value);
  }
  ::testing::AssertionResult load() {
    std::string error;
    if (!machine.load(KORVA_LISTING_FOLDER, error)) return ::testing::AssertionFailure() << error;
    return ::testing::AssertionSuccess();
  }
  PciFunction& function() { return machine.at(0); }
  std::uint32_t bar1(std::uint32_t offset) {
    std::uint32_t value = 0;
    EXPECT_TRUE(function().read32(1, offset, value));
    return value;
  }
  void setBar1(std::uint32_t offset, std::uint32_t value) { EXPECT_TRUE(function().write32(1, offset, value)); }

  // The bridge protocol: a core register written as a write cycle and its
  // end, a read cycle and the data register.
  void writeCore(std::uint8_t reg, std::uint8_t value) {
    setBar1(0x54, 0x70000u | reg << 8 | value);
    setBar1(0x54, static_cast<std::uint32_t>(reg) << 8 | value);
  }
  std::uint8_t readCore(std::uint8_t reg) {
    setBar1(0x54, 0x60000u | reg << 8);
    return static_cast<std::uint8_t>(bar1(0x58));
  }
  // The driver's resume sequence: prescale 0x41, core and interrupt on.
  void initCore() {
    for (std::uint32_t command :
         {0x00000u, 0x70000u, 0x00000u, 0x70100u, 0x00100u, 0x70041u, 0x00041u, 0x702C0u, 0x002C0u})
      setBar1(0x54, command);
  }
  void selectSource(std::uint32_t source) { setBar1(0x50, 0x8000u << source); }
  // One byte command: transmit register, command register, status.
  std::uint8_t command(std::uint8_t command, std::uint8_t byte = 0) {
    if (command & 0x10) writeCore(3, byte);
    writeCore(4, command);
    return readCore(4);
  }

  PciMachine machine;
};

}  // namespace pcisim::testing
