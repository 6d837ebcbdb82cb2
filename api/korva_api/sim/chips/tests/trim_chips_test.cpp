// The DAC7678 and AD5245 models the 4130 LV family's trims write: the
// codes and wipers a frame leaves and how the chips describe them.
#include <gtest/gtest.h>

#include <sstream>

#include "chip_bus.h"
#include "sim_chips/Ad5245.h"
#include "sim_chips/Dac7678.h"

namespace {

using namespace korva_api_sim;
using chip_test::Bus;
using chip_test::describe;

TEST(Dac7678Model, KeepsAndDescribesItsChannelCodes) {
  dac7678::Device dac(0x48);
  dac.setAddress(0x4A);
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
  poti.setAddress(0x2D);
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

  // Another address on the bus: ignored, nothing changes.
  EXPECT_EQ(bus.writeFrame(0x2C, {0x00, 0x01}), ApiSuccess);
  EXPECT_EQ(poti.wiper(), 128);

  ASSERT_EQ(bus.writeFrame(0x2D, {0x20, 0x07}), ApiSuccess);
  pugi::xml_document doc;
  poti.describe(doc);
  EXPECT_EQ(describe(poti), "AD5245 0x2d");
  EXPECT_STREQ(doc.child("Device").child_value("Wiper"), "7");
  EXPECT_STREQ(doc.child("Device").child_value("Shutdown"), "1");

  poti.setAddress(0x2C);
  EXPECT_EQ(poti.wiper(), 128);
  EXPECT_FALSE(poti.shutDown());
  pugi::xml_document fresh;
  poti.describe(fresh);
  std::ostringstream text;
  fresh.save(text, "", pugi::format_raw | pugi::format_no_declaration);
  EXPECT_EQ(text.str(), R"(<Device PartNumber="AD5245" Address="0x2c"><Wiper>128</Wiper></Device>)");
}

}  // namespace
