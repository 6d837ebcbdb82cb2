// The simulated XK27R connector block as the host sees it over the board
// UART: SC18IM700 commands in, the bytes it queues out; the pause that
// abandons a command runs on the test's clock.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "ApiReturnCode.h"
#include "connector_block/XK27Device.h"
#include "sim_chips/Eeprom24LC.h"
#include "sim_chips/OneWireSlaves.h"

namespace {

using korva_api_sim::uart::XK27Device;
using Bytes = std::vector<std::uint8_t>;
using namespace std::chrono_literals;

class XK27DeviceTest : public ::testing::Test {
 protected:
  // Sends the bytes, each answered 512, and takes everything queued.
  Bytes transfer(const Bytes& sent) {
    for (std::uint8_t b : sent) EXPECT_EQ(block.writeByte(b), ApiSuccess) << int{b};
    return queued();
  }
  Bytes queued() {
    Bytes answer;
    std::uint8_t byte = 0;
    while (block.readByte(byte) == ApiSuccess) answer.push_back(byte);
    return answer;
  }

  std::chrono::nanoseconds now{1s};
  XK27Device block{0, [this] { return now; }};
};

TEST_F(XK27DeviceTest, RegistersReadBackTheirResetValuesAndWrites) {
  EXPECT_EQ(transfer({'R', 0x00, 0x01, 0x06, 0x0A, 'P'}), (Bytes{0xF0, 0x02, 0x26, 0xF0}));
  EXPECT_EQ(transfer({'R', 0x0B, 0x09, 0xFF, 'P'}), Bytes{0x66}) << "indices of 11 or more are skipped";
  // The first "P" leaves the length odd, so it is the value of register 4.
  EXPECT_EQ(transfer({'W', 0x04, 'P', 'P'}), Bytes{});
  EXPECT_EQ(transfer({'I', 'P'}), Bytes{0x50});
  EXPECT_EQ(transfer({'O', 0x0F, 'P', 'I', 'P'}), Bytes{0x0F});
  EXPECT_EQ(transfer({'O', 'P', 'P', 'I', 'P'}), Bytes{0x50}) << "a P right after O is the value";
  EXPECT_EQ(transfer({'W', 0x02, 0xAA, 0x0C, 0x01, 'P', 'R', 0x02, 'P'}), Bytes{0xAA});
}

TEST_F(XK27DeviceTest, I2CTransactionsReachTheChipsBehindTheBridge) {
  // The DS2482 at 0x18 answers its status and then its read pointer's next
  // register; an absent address reads as 0xFF.
  EXPECT_EQ(transfer({'S', 0x31, 0x02, 'P'}).size(), 2u);
  EXPECT_EQ(transfer({'S', 0x41, 0x03, 'P'}), (Bytes{0xFF, 0xFF, 0xFF}));
  EXPECT_EQ(transfer({'S', 0x40, 0x01, 0x12, 'P'}), Bytes{}) << "a write to no chip is ignored";
  // Repeated START: the EEPROM address, then six bytes of the record.
  const std::string xml = XK27Device::identificationXML(0);
  EXPECT_EQ(transfer({'S', 0xA0, 0x02, 0x00, 0x00, 'S', 0xA1, 0x06, 'P'}),
            (Bytes{0xE9, 0xA3, 0x47, 0x00, static_cast<std::uint8_t>(xml.size()),
                   static_cast<std::uint8_t>(xml.size() >> 8)}));
  // A count that is itself "P" is collected, not taken as the end.
  EXPECT_EQ(transfer({'S', 0xA0, 0x02, 0x00, 0x06, 'S', 0xA1, 'P', 'P'}).size(), 0x50u);
}

TEST_F(XK27DeviceTest, AnEmptyTransactionEndsWithStopAtItsAddressByte) {
  const auto eeprom = block.chip(0x50);
  ASSERT_TRUE(eeprom);
  EXPECT_EQ(transfer({'S', 0xA1, 0x00, 'P'}), Bytes{});
  EXPECT_FALSE(eeprom->drivesNextRead()) << "the read stopped";
  // An acknowledge poll leaves no write open, so the next read is served.
  EXPECT_EQ(transfer({'S', 0xA0, 0x00, 'P'}), Bytes{});
  EXPECT_EQ(transfer({'S', 0xA1, 0x04, 'P'}), (Bytes{0xE9, 0xA3, 0x47, 0x00}));
}

TEST_F(XK27DeviceTest, IdentificationRecordOfBothVariants) {
  for (std::int32_t variant : {0, 1}) {
    XK27Device device(variant);
    auto* eeprom = dynamic_cast<I2CDevice_24LCXX*>(device.chip(0x50).get());
    ASSERT_TRUE(eeprom);
    ASSERT_EQ(eeprom->memorySize(), 16384u);
    const std::size_t length = eeprom->memoryByte(4) | eeprom->memoryByte(5) << 8;
    std::string text;
    for (std::size_t i = 0; i < length; ++i) text.push_back(static_cast<char>(eeprom->memoryByte(6 + i)));
    EXPECT_EQ(eeprom->memoryByte(6 + length), 0);
    pugi::xml_document document;
    ASSERT_TRUE(document.load_string(text.c_str()));
    const pugi::xml_node root = document.child("EEPROM");
    EXPECT_STREQ(root.child_value("DisplayName"), variant == 0 ? "KORVA-X-DLV-XK27-D9" : "TOLVA-X-DLV-XK27-D9");
    EXPECT_STREQ(root.child_value("Model"), variant == 0 ? "00XK27R0" : "00YK27R0");
    EXPECT_STREQ(root.child_value("SerialNumber"), "12345678");
    EXPECT_STREQ(root.child_value("Source"), "Simulation");
    EXPECT_STREQ(root.child("Cal").child_value("Time"), "12:00:00");
    EXPECT_EQ(text.find('\n'), std::string::npos);
    EXPECT_EQ(text.rfind("<EEPROM>", 0), 0u) << "no declaration";
  }
  EXPECT_EQ(XK27Device::identificationXML(2).find("DisplayName"), std::string::npos);
}

TEST_F(XK27DeviceTest, RefusedBytesAndAnEmptyQueue) {
  EXPECT_EQ(block.writeByte('X'), ApiFailed);
  EXPECT_EQ(transfer({'I', 'P'}), Bytes{0x00}) << "the refused byte was dropped";
  std::uint8_t byte = 0x5C;
  EXPECT_EQ(block.readByte(byte), ApiFailed);
  EXPECT_EQ(byte, 0x5C);
}

TEST_F(XK27DeviceTest, PowerDownLastsUntilAPauseOf655Ms) {
  EXPECT_EQ(transfer({'Z', 0x5A, 0x00, 'P', 'I', 'P'}), Bytes{0x00}) << "a wrong sequence returns to idle";
  transfer({'Z', 0x5A, 0xA5, 'P'});
  for (std::uint8_t b : Bytes{'I', 'P'}) EXPECT_EQ(block.writeByte(b), ApiPowerDown);
  now += 654ms;
  EXPECT_EQ(block.writeByte('I'), ApiPowerDown) << "every byte restarts the pause";
  now += 655ms;
  EXPECT_EQ(transfer({'I', 'P'}), Bytes{0x00});
}

TEST_F(XK27DeviceTest, APauseAbandonsTheCommandInProgress) {
  transfer({'R', 0x00});
  now += 654ms;
  transfer({0x01});
  now += 655ms;
  // 'P' alone starts no command; the register read was abandoned.
  EXPECT_EQ(block.writeByte('P'), ApiFailed);
  EXPECT_EQ(queued(), Bytes{});
  EXPECT_EQ(transfer({'R', 0x01, 'P'}), Bytes{0x02});
  // A reset abandons it too and keeps what waits.
  transfer({'R', 0x00, 'P', 'W', 0x04});
  EXPECT_TRUE(block.reset());
  EXPECT_EQ(block.writeByte(0x33), ApiFailed) << "the W was abandoned, so 0x33 starts nothing";
}

std::uint32_t littleEndian(const Bytes& bytes, std::size_t first, std::size_t count) {
  std::uint64_t value = 0;
  for (std::size_t i = count; i-- > 0;) value = value << 8 | bytes[first + i];
  return static_cast<std::uint32_t>(value);
}

TEST_F(XK27DeviceTest, SensorsCarryChecksummedTedsPages) {
  const auto first = std::dynamic_pointer_cast<korva_api_sim::onewire::BaseDevice>(block.oneWireDevice(0));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->rom(), (std::array<std::uint8_t, 8>{0x2D, 0x00, 0x2D, 0x6B, 0x00, 0x00, 0x00, 0xC7}));
  // Per sensor: model, version number and the voltage range's bits.
  const struct Expected {
    std::uint32_t model, version, lower, upper;
  } expected[] = {
      {4, 1, 0xC1200000, 0x41200000},  {6, 2, 0xC0A00000, 0x40A00000},  {54, 1, 0xC0900000, 0x40900000},
      {55, 1, 0xC0900000, 0x40900000}, {1, 2, 0xBE96CF42, 0x402F6BBA},  {53, 1, 0xC0333333, 0x40333333},
      {53, 2, 0xC0333333, 0x40333333}, {51, 1, 0xC03F2B02, 0x40417F63}, {52, 1, 0xC0A00000, 0x40A00000},
      {7, 1, 0x00000000, 0x40F00000},
  };
  for (std::int32_t sensor = 0; sensor < XK27Device::kSensors; ++sensor) {
    const auto device = block.oneWireDevice(sensor);
    ASSERT_TRUE(device) << sensor;
    // Skip ROM, Read Memory from 0.
    ASSERT_TRUE(device->resetPulse());
    device->writeByte(0xCC);
    for (std::uint8_t b : Bytes{0xF0, 0x00, 0x00}) device->writeByte(b);
    Bytes memory(128);
    for (auto& b : memory) device->readByte(&b);
    for (std::size_t page = 0; page < 4; ++page) {
      std::uint32_t sum = 0;
      for (std::size_t i = 0; i < 32; ++i) sum += memory[32 * page + i];
      EXPECT_EQ(sum % 256, 0u) << sensor << " page " << page;
    }
    // Page 0 holds image bytes 0..30 at offsets 1..31.
    const Bytes image(memory.begin() + 1, memory.begin() + 32);
    const std::uint64_t basic = littleEndian(image, 0, 4) | std::uint64_t{littleEndian(image, 4, 4)} << 32;
    EXPECT_EQ(basic & 0x3FFF, 83u);
    EXPECT_EQ(basic >> 14 & 0x7FFF, expected[sensor].model);
    EXPECT_EQ(basic >> 29 & 0x1F, 1u) << "A";
    EXPECT_EQ(basic >> 34 & 0x3F, expected[sensor].version);
    EXPECT_EQ(basic >> 40, 123456u);
    EXPECT_EQ(image[8] & 3, 0) << "an IEEE template";
    EXPECT_EQ((image[8] >> 2 | image[9] << 6) & 0xFF, 30);
    EXPECT_EQ(littleEndian(image, 10, 4), expected[sensor].lower) << sensor;
    EXPECT_EQ(littleEndian(image, 14, 4), expected[sensor].upper) << sensor;
  }
  for (std::int32_t channel : {10, 15}) EXPECT_FALSE(block.oneWireDevice(channel));
  EXPECT_FALSE(block.plugOneWireDevice(16, nullptr));
}

}  // namespace
