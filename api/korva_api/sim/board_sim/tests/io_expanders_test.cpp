// The expander, DAC7678 and AD5245 models as a bus master drives them byte
// by byte:
// which register a transaction reaches, what is refused and in which state
// the chip is left, and how the chips describe their registers.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "ApiReturnCode.h"
#include "board_sim/SimChips.h"

namespace {

using namespace korva_api_sim;

// Bytes as the bus hands them over.
struct Bus {
  IfI2CDevice& chip;
  std::uint32_t start(std::uint8_t byte, bool stop = false) { return chip.writeByte(byte, true, stop); }
  std::uint32_t data(std::uint8_t byte, bool stop = false) { return chip.writeByte(byte, false, stop); }
  // A whole write transaction: address, then the bytes, the last with stop.
  std::uint32_t writeFrame(std::uint8_t address7, std::initializer_list<std::uint8_t> bytes) {
    std::uint32_t result = start(static_cast<std::uint8_t>(address7 << 1));
    std::size_t i = 0;
    for (std::uint8_t b : bytes) {
      const std::uint32_t r = data(b, ++i == bytes.size());
      if (r != ApiSuccess) result = r;
    }
    return result;
  }
  std::uint32_t read(std::uint8_t& out, bool stop = false) { return chip.readByte(out, false, stop); }
};

std::string describe(IfI2CDevice& chip) {
  pugi::xml_document doc;
  chip.describe(doc);
  std::string text;
  pugi::xml_node device = doc.child("Device");
  text += device.attribute("PartNumber").value();
  text += std::string(" ") + device.attribute("Address").value();
  for (pugi::xml_node group : device.child("MemoryDump").children("RegisterGroup")) {
    text += std::string(" ") + group.attribute("Semantic").value() + ":";
    for (pugi::xml_node reg : group.children("Register")) {
      text += std::string(" ") + reg.attribute("Port").value() + "=" + reg.text().get();
    }
  }
  return text;
}

TEST(IoExpanderModels, PowerOnRegistersAndTheirDescription) {
  tca6408::Device tca6408(0);
  tca6408.reset(0x20);
  EXPECT_EQ(describe(tca6408),
            "TCA6408 0x20 Input: 0=00000000 Output: 0=11111111 PolarityInversion: 0=00000000"
            " Configuration: 0=11111111");

  pca9554::Device pca9554(0);
  pca9554.reset(0x04);
  EXPECT_EQ(describe(pca9554).substr(0, 12), "PCA9554 0x4 ") << "no leading zero";

  tca6424::Device tca6424(0);
  tca6424.reset(0x22);
  Bus bus{tca6424};
  ASSERT_EQ(bus.writeFrame(0x22, {0x8C, 0x01, 0x80, 0x00}), ApiSuccess);
  EXPECT_EQ(describe(tca6424),
            "TCA6424 0x22 Input: 0=00000000 1=00000000 2=00000000 Output: 0=11111111 1=11111111 2=11111111"
            " PolarityInversion: 0=00000000 1=00000000 2=00000000 Configuration: 0=00000001 1=10000000 "
            "2=00000000");

  // The input register is a stored byte that a reset leaves alone.
  ASSERT_EQ(bus.writeFrame(0x22, {0x01, 0x5A}), ApiSuccess);
  tca6424.reset(0x22);
  EXPECT_EQ(tca6424.registerValue(tca64xx::Input, 1), 0x5A);
  EXPECT_EQ(tca6424.registerValue(tca64xx::Configuration, 0), 0xFF);
}

TEST(IoExpanderModels, ACommandByteChoosesWhatTheNextReadsReturn) {
  pca9554::Device chip(0x39);
  chip.reset(0x39);
  Bus bus{chip};
  std::uint8_t byte = 0x77;

  // No command byte yet: the read address is refused, the chip stays idle
  // and a read leaves the caller's byte alone.
  EXPECT_EQ(bus.start(0x73), ApiFailed);
  EXPECT_EQ(bus.read(byte, true), ApiFailed);
  EXPECT_EQ(byte, 0x77);

  // Several data bytes in one transaction all go to the same register.
  EXPECT_EQ(bus.writeFrame(0x39, {0x01, 0xAA, 0x55}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tca64xx::Output), 0x55);

  // A command byte alone, then a read transaction of its own.
  EXPECT_EQ(bus.writeFrame(0x39, {0x03}), ApiSuccess);
  EXPECT_EQ(bus.start(0x73), ApiSuccess);
  EXPECT_EQ(bus.read(byte, true), ApiSuccess);
  EXPECT_EQ(byte, 0xFF) << "configuration";

  // A repeated start with the read address, without a stop in between.
  EXPECT_EQ(bus.start(0x72), ApiSuccess);
  EXPECT_EQ(bus.data(0x01), ApiSuccess);
  EXPECT_EQ(bus.start(0x73), ApiSuccess);
  EXPECT_EQ(bus.read(byte), ApiSuccess);
  EXPECT_EQ(bus.read(byte, true), ApiSuccess);
  EXPECT_EQ(byte, 0x55);

  // Command bytes above 3 are refused; the next data byte is again taken
  // as the command byte.
  EXPECT_EQ(bus.start(0x72), ApiSuccess);
  EXPECT_EQ(bus.data(0x04), ApiFailed);
  EXPECT_EQ(bus.data(0x01), ApiSuccess);
  EXPECT_EQ(bus.data(0x0F, true), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tca64xx::Output), 0x0F);
}

TEST(IoExpanderModels, OtherChipsTransactionsAndProtocolFaults) {
  tca6408::Device chip(0x20);
  chip.reset(0x20);
  Bus bus{chip};
  std::uint8_t byte = 0;

  // Idle: another chip's transaction passes by without touching anything.
  EXPECT_EQ(bus.writeFrame(0x21, {0x01, 0x00}), ApiFailed);
  EXPECT_EQ(chip.registerValue(tca64xx::Output), 0xFF);

  // Writing: a repeated start with another address is refused and the
  // chip keeps writing the same register.
  EXPECT_EQ(bus.start(0x40), ApiSuccess);
  EXPECT_EQ(bus.data(0x01), ApiSuccess);
  EXPECT_EQ(bus.read(byte), ApiFailed) << "cannot read while writing";
  EXPECT_EQ(bus.start(0x42), ApiFailed);
  EXPECT_EQ(bus.data(0x33, true), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tca64xx::Output), 0x33);

  // Reading: a data byte is refused, even with stop, and the chip goes on
  // reading until a read ends with stop.
  EXPECT_EQ(bus.start(0x41), ApiSuccess);
  EXPECT_EQ(bus.data(0x00, true), ApiFailed);
  EXPECT_EQ(chip.readByte(byte, true, false), ApiFailed) << "write already initiated";
  EXPECT_EQ(bus.read(byte, true), ApiSuccess);
  EXPECT_EQ(byte, 0x33);
  // Back in Idle: the next transaction starts afresh.
  EXPECT_EQ(bus.writeFrame(0x20, {0x02, 0xF0}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tca64xx::PolarityInversion), 0xF0);
}

TEST(IoExpanderModels, Tca6424PortPointers) {
  tca6424::Device chip(0x22);
  chip.reset(0x22);
  Bus bus{chip};
  const auto output = [&] {
    return std::array<int, 3>{chip.registerValue(tca64xx::Output, 0), chip.registerValue(tca64xx::Output, 1),
                              chip.registerValue(tca64xx::Output, 2)};
  };

  // Auto-increment wraps within the group's three ports.
  EXPECT_EQ(bus.writeFrame(0x22, {0x84, 0x11, 0x22, 0x33, 0x44}), ApiSuccess);
  EXPECT_EQ(output(), (std::array<int, 3>{0x44, 0x22, 0x33}));
  // Without auto-increment every byte goes to the one port.
  EXPECT_EQ(bus.writeFrame(0x22, {0x05, 0xA1, 0xA2, 0xA3}), ApiSuccess);
  EXPECT_EQ(output(), (std::array<int, 3>{0x44, 0xA3, 0x33}));

  // Port 3 is refused, yet the group stays chosen: the next byte goes to
  // Output through the pointer and port it had (port 1, no increment).
  EXPECT_EQ(bus.start(0x44), ApiSuccess);
  EXPECT_EQ(bus.data(0x07), ApiFailed);
  EXPECT_EQ(bus.data(0x5C, true), ApiSuccess);
  EXPECT_EQ(output(), (std::array<int, 3>{0x44, 0x5C, 0x33}));
  // Bits 6..4 set: refused, no group chosen.
  EXPECT_EQ(bus.start(0x44), ApiSuccess);
  EXPECT_EQ(bus.data(0x10), ApiFailed);
  EXPECT_EQ(bus.data(0x8C), ApiSuccess) << "taken as the command byte";
  EXPECT_EQ(bus.data(0x00, true), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tca64xx::Configuration, 0), 0x00);

  // Reads advance the same way, across transactions.
  std::uint8_t bytes[4] = {};
  ASSERT_EQ(bus.writeFrame(0x22, {0x84}), ApiSuccess);
  ASSERT_EQ(bus.start(0x45), ApiSuccess);
  for (int i = 0; i < 4; ++i) ASSERT_EQ(bus.read(bytes[i], i == 3), ApiSuccess);
  EXPECT_EQ(bytes[0], 0x44);
  EXPECT_EQ(bytes[1], 0x5C);
  EXPECT_EQ(bytes[2], 0x33);
  EXPECT_EQ(bytes[3], 0x44);
}

TEST(Dac7678Model, KeepsAndDescribesItsChannelCodes) {
  dac7678::Device dac(0x48);
  dac.reset(0x4A);
  Bus bus{dac};
  // Code 2050 = 0x802, left-aligned in two bytes: 0x80 0x20.
  ASSERT_EQ(bus.writeFrame(0x4A, {0x32, 0x80, 0x20}), ApiSuccess);
  // Load channel 5's input register only, then update it from there.
  ASSERT_EQ(bus.writeFrame(0x4A, {0x05, 0xFF, 0xF0}), ApiSuccess);
  EXPECT_EQ(dac.code(5), 0);
  ASSERT_EQ(bus.writeFrame(0x4A, {0x15, 0x00, 0x00}), ApiSuccess);
  // Power and reference frames change no code.
  ASSERT_EQ(bus.writeFrame(0x4A, {0x40, 0x1F, 0xE0}), ApiSuccess);
  ASSERT_EQ(bus.writeFrame(0x4A, {0x80, 0x00, 0x10}), ApiSuccess);

  EXPECT_EQ(dac.code(2), 2050);
  EXPECT_EQ(dac.code(5), 4095);
  pugi::xml_document doc;
  dac.describe(doc);
  pugi::xml_node device = doc.child("Device");
  EXPECT_STREQ(device.attribute("Address").value(), "0x4a");
  int channels = 0;
  for (pugi::xml_node channel : device.children("Channel")) {
    const int index = channel.attribute("Index").as_int();
    const int expected = index == 2 ? 2050 : index == 5 ? 4095 : 0;
    EXPECT_EQ(channel.attribute("Code").as_int(), expected) << index;
    ++channels;
  }
  EXPECT_EQ(channels, 8);

  // Channel 0xF loads and updates all eight.
  ASSERT_EQ(bus.writeFrame(0x4A, {0x3F, 0x06, 0x40}), ApiSuccess);
  for (std::uint32_t c = 0; c < 8; ++c) EXPECT_EQ(dac.code(c), 0x064) << c;
}

TEST(Ad5245Model, KeepsItsWiperAndReadsItBack) {
  ad5245::Device poti(0);
  poti.reset(0x2D);
  Bus bus{poti};
  const auto readBack = [&] {
    std::uint8_t wiper = 0;
    EXPECT_EQ(bus.start(0x5B), ApiSuccess);
    EXPECT_EQ(bus.read(wiper, true), ApiSuccess);
    return int{wiper};
  };
  EXPECT_EQ(readBack(), 128) << "power-on: mid-scale";

  struct Step {
    const char* what;
    std::initializer_list<std::uint8_t> frame;
    int wiper;
    bool shutDown;
  } steps[] = {
      {"instruction 0, then the wiper", {0x00, 0x9A}, 0x9A, false},
      {"a byte after the wiper byte is not taken", {0x00, 0x11, 0x22}, 0x11, false},
      {"shutdown keeps the wiper and takes the new one", {0x20, 0x33}, 0x33, true},
      {"a frame without SD ends the shutdown", {0x00, 0x44}, 0x44, false},
      {"RS: mid-scale, the wiper byte not taken", {0x40, 0x05}, 128, false},
      {"instruction byte alone", {0x00}, 128, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    EXPECT_EQ(bus.writeFrame(0x2D, s.frame), ApiSuccess);
    EXPECT_EQ(readBack(), s.wiper);
    EXPECT_EQ(poti.wiper(), s.wiper);
    EXPECT_EQ(poti.shutDown(), s.shutDown);
  }

  // Another address on the bus: not taken, nothing changes.
  EXPECT_EQ(bus.writeFrame(0x2C, {0x00, 0x01}), ApiFailed);
  EXPECT_EQ(poti.wiper(), 128);

  ASSERT_EQ(bus.writeFrame(0x2D, {0x20, 0x07}), ApiSuccess);
  pugi::xml_document doc;
  poti.describe(doc);
  EXPECT_EQ(describe(poti), "AD5245 0x2d");
  EXPECT_STREQ(doc.child("Device").child_value("Wiper"), "7");
  EXPECT_STREQ(doc.child("Device").child_value("Shutdown"), "1");

  poti.reset(0x2C);
  EXPECT_EQ(poti.wiper(), 128);
  EXPECT_FALSE(poti.shutDown());
  pugi::xml_document fresh;
  poti.describe(fresh);
  std::ostringstream text;
  fresh.save(text, "", pugi::format_raw | pugi::format_no_declaration);
  EXPECT_EQ(text.str(), R"(<Device PartNumber="AD5245" Address="0x2c"><Wiper>128</Wiper></Device>)");
}

}  // namespace
