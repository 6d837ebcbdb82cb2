// The DS2482 model fed byte by byte: its commands, registers and
// refusals, and the 1-Wire operations it runs on the selected channel's
// chain of slaves.
#include "sim_chips/Ds2482.h"

#include <gtest/gtest.h>

#include <vector>

#include "chip_bus.h"
#include "korva_test/captured_dev_log.h"

namespace korva_api_sim::ds2482 {
namespace {

using chip_test::Bus;

// The 7-bit address 0x18 shifted left by one, with bit 0 set for a read.
constexpr std::uint8_t kWrite = 0x30, kRead = 0x31;

// A slave that records what reaches it and answers as told.
class RecordingSlave : public IfOWDevice {
 public:
  bool presence = true;
  std::uint8_t readValue = 0x5A;
  std::uint8_t bit = 1;
  std::uint32_t answer = ApiSuccess;
  std::vector<std::uint8_t> written;
  std::vector<std::uint8_t> bitsWritten;
  int pulses = 0;
  bool resetPulse() override {
    ++pulses;
    return presence;
  }
  std::uint32_t writeByte(std::uint8_t byte) override {
    written.push_back(byte);
    return answer;
  }
  // Slaves AND their value into the byte instead of assigning it, as open-drain devices share a
  // line: one slave's 0 wins over another's 1. The caller has to start from all ones.
  std::uint32_t readByte(std::uint8_t* byte) override {
    if (byte) *byte &= readValue;
    return answer;
  }
  // Each call flips the bit, so two calls give a ROM bit and its complement and leave the member
  // as it was before.
  std::uint32_t readBit(std::uint8_t* value) override {
    *value &= bit;
    bit ^= 1;  // the complement comes second
    return answer;
  }
  std::uint32_t writeBit(std::uint8_t value) override {
    bitsWritten.push_back(value);
    return answer;
  }
};

// Drives one bridge through the bus helper. The command() overloads return the answer to the last
// byte only; the answers to the START and to a code that precedes a parameter are dropped, so a
// test of those has to use the bus directly.
class Ds2482Test : public ::testing::Test {
 protected:
  explicit Ds2482Test(std::uint32_t channels = 1) : bridge(0x18, channels) { bridge.setAddress(0x18); }
  // For codes without a parameter: the code byte itself carries the STOP.
  std::uint32_t command(std::uint8_t code) {
    bus.start(kWrite);
    return bus.data(code, true);
  }
  // For codes with a parameter: the STOP must come with the parameter, not with the code.
  std::uint32_t command(std::uint8_t code, std::uint8_t parameter) {
    bus.start(kWrite);
    bus.data(code);
    return bus.data(parameter, true);
  }
  // One read transfer of one byte: the register at the read pointer.
  std::uint8_t readRegister() {
    EXPECT_EQ(bus.start(kRead), ApiSuccess);
    std::uint8_t value = 0;
    EXPECT_EQ(bus.read(value, true), ApiSuccess);
    return value;
  }
  // The bridge has to stay declared before the bus, since members are initialised in declaration
  // order and the bus is built from it.
  Device bridge;
  Bus bus{bridge};
};

class EightChannelDs2482Test : public Ds2482Test {
 protected:
  EightChannelDs2482Test() : Ds2482Test(8) {}
};

TEST_F(Ds2482Test, ResetsAndReadsThroughTheStatus) {
  // 0x10 is the status after power-on, with only the device reset bit (RST) set.
  EXPECT_EQ(readRegister(), 0x10);
  EXPECT_EQ(command(0xB4), ApiSuccess);
  EXPECT_EQ(readRegister(), 0x11) << "busy once after the command, no presence";
  EXPECT_EQ(readRegister(), 0x10);

  auto slave = std::make_shared<RecordingSlave>();
  bridge.setDevice(0, slave);
  EXPECT_EQ(command(0xB4), ApiSuccess);
  // 0x13 is RST (0x10), presence (0x02) and busy (0x01). Reading the status clears busy, so a
  // second read would give 0x12.
  EXPECT_EQ(readRegister(), 0x13);
  EXPECT_EQ(slave->pulses, 1);
  // The first slave stops answering but stays in the chain and is still pulsed, as its count of 2
  // shows.
  slave->presence = false;
  bridge.addDevice(0, std::make_shared<RecordingSlave>());
  command(0xB4);
  EXPECT_EQ(readRegister(), 0x13) << "one slave's presence is enough";
  EXPECT_EQ(slave->pulses, 2);
}

TEST_F(Ds2482Test, ReadByteOnAnEmptyChannelReadsAllOnes) {
  EXPECT_EQ(command(0x96), ApiSuccess);
  // This read also uses up the busy bit, which is why the last status below is 0x10 and not 0x11.
  EXPECT_EQ(readRegister(), 0x11);
  // Command 0xE1 sets the read pointer, and its parameter 0xE1 selects the read data register.
  // With no slave pulling the line low, that register holds 0xFF.
  EXPECT_EQ(command(0xE1, 0xE1), ApiSuccess);
  EXPECT_EQ(readRegister(), 0xFF);
  EXPECT_EQ(readRegister(), 0x10) << "the read pointer returns to the status";
}

TEST_F(Ds2482Test, WriteAndReadBytesReachEverySlaveOfTheChain) {
  auto first = std::make_shared<RecordingSlave>(), second = std::make_shared<RecordingSlave>();
  second->readValue = 0x0F;
  bridge.setDevice(0, first);
  bridge.addDevice(0, second);
  EXPECT_EQ(command(0xA5, 0x33), ApiSuccess);
  EXPECT_EQ(first->written, std::vector<std::uint8_t>{0x33});
  EXPECT_EQ(second->written, std::vector<std::uint8_t>{0x33});
  EXPECT_EQ(command(0x96), ApiSuccess);
  // Sent without reading the status first: a pending busy bit does not make the bridge refuse a
  // command.
  command(0xE1, 0xE1);
  // 0x5A & 0x0F is 0x0A.
  EXPECT_EQ(readRegister(), 0x0A) << "the slaves' bits ANDed on the line";

  // A refusal passes through and leaves the read data as it was.
  first->answer = ApiFailed;
  EXPECT_EQ(command(0x96), ApiFailed);
  command(0xE1, 0xE1);
  EXPECT_EQ(readRegister(), 0x0A);
  EXPECT_EQ(command(0xA5, 0x44), ApiFailed);
  // The one byte is the earlier 0x33; 0x44 was refused by the first slave and never reached the
  // second.
  EXPECT_EQ(second->written.size(), 1u) << "the first refusal ends the command";

  // setDevice makes the chain one device again, an empty pointer empties it.
  bridge.setDevice(0, second);
  EXPECT_EQ(bridge.device(0), second);
  bridge.setDevice(0, nullptr);
  EXPECT_FALSE(bridge.device(0));
}

// A triplet reads a bit and its complement from the chain, then writes the direction. If the two
// bits differ, the first is the direction; if both are 0, bit 7 of the parameter decides; if both
// are 1, no slave answered and the direction is 1.
TEST_F(Ds2482Test, ATripletReportsBothBitsAndTheDirectionTaken) {
  EXPECT_EQ(command(0x78, 0x00), ApiSuccess);
  // 0xF1 is DIR 0x80, TSB 0x40, SBR 0x20, RST 0x10 and busy 0x01; DIR is set although the
  // parameter asked for 0.
  EXPECT_EQ(readRegister(), 0xF1) << "no slave: SBR, TSB and DIR set, busy";

  auto slave = std::make_shared<RecordingSlave>();
  bridge.setDevice(0, slave);
  slave->bit = 0;  // the slave's ROM bit is 0, its complement 1
  command(0x78, 0x80);
  // 0x51 is TSB 0x40, RST 0x10 and busy 0x01. The parameter 0x80 asked for direction 1 but is
  // overruled.
  EXPECT_EQ(readRegister(), 0x51) << "TSB only: direction 0 whatever the byte asks";
  EXPECT_EQ(slave->bitsWritten, std::vector<std::uint8_t>{0});

  // Two slaves that differ: both bits 0, the direction byte decides.
  auto other = std::make_shared<RecordingSlave>();
  bridge.addDevice(0, other);
  slave->bit = 0;
  other->bit = 1;
  command(0x78, 0x80);
  // The ANDs are 0 & 1 and then 1 & 0, so SBR and TSB are both clear. Bit 7 of 0x80 sets DIR,
  // giving 0x80 + 0x10 + 0x01.
  EXPECT_EQ(readRegister(), 0x91);
  EXPECT_EQ(other->bitsWritten, std::vector<std::uint8_t>{1});
}

// Where the STOP falls is part of each command's form. A missing STOP after a parameter answers
// ApiUnsupportedFunction, the other refusals ApiFailed. The configuration byte must repeat its low
// nibble inverted in the high one: 0xE1 fits, 0xE2 does not, since the inverse of 2 is D.
TEST_F(Ds2482Test, RefusedCommandsAndParameters) {
  struct Case {
    const char* what;
    std::vector<std::pair<std::uint8_t, bool>> bytes;  // data bytes after the write address, with STOP
    std::uint32_t answer;                              // of the last byte
  } cases[] = {
      {"1-Wire Read Byte without STOP", {{0x96, false}}, ApiFailed},
      {"1-Wire Write Byte with STOP", {{0xA5, true}}, ApiFailed},
      {"Single Bit", {{0x87, false}}, ApiFailed},
      {"configuration without STOP", {{0xD2, false}, {0xE1, false}}, ApiUnsupportedFunction},
      {"an invalid configuration code", {{0xD2, false}, {0xE2, true}}, ApiFailed},
      {"read pointer value 4", {{0xE1, false}, {0xB4, true}}, ApiFailed},
      {"write byte data without STOP", {{0xA5, false}, {0x33, false}}, ApiUnsupportedFunction},
  };
  // All cases share one bridge, so each relies on the previous refusal having returned it to idle;
  // a START inside an unfinished command is itself refused.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    bus.start(kWrite);
    std::uint32_t answer = 0;
    for (auto [byte, stop] : c.bytes) answer = bus.data(byte, stop);
    EXPECT_EQ(answer, c.answer);
    EXPECT_FALSE(bridge.drivesNextRead());
    // 0xF0 is the device reset code, but without a write address before it the bridge does not
    // take it as a command.
    EXPECT_EQ(bus.data(0xF0, true), ApiSuccess) << "idle again: the byte is ignored";
  }
  // A read while a parameter is due.
  bus.start(kWrite);
  bus.data(0xC3);
  std::uint8_t value = 0;
  EXPECT_EQ(bus.read(value), ApiFailed);
  // A write inside a read transfer, and a START inside a command.
  bus.start(kRead);
  EXPECT_EQ(bus.data(0xB4), ApiFailed);
  bus.start(kWrite);
  EXPECT_EQ(bus.start(kRead), ApiFailed);
}

TEST_F(Ds2482Test, WriteConfigurationAndDeviceReset) {
  EXPECT_EQ(command(0xD2, 0xE1), ApiSuccess);
  // Only the low nibble of 0xE1 is stored and read back.
  EXPECT_EQ(readRegister(), 0x01) << "the read pointer moved to the configuration";
  // Sets the busy bit again, so that the 0x10 below shows the device reset clearing it as well.
  command(0xB4);
  EXPECT_EQ(command(0xF0), ApiSuccess);
  EXPECT_EQ(readRegister(), 0x10);
  command(0xE1, 0xC3);
  EXPECT_EQ(readRegister(), 0x00) << "the configuration is cleared";
}

TEST_F(EightChannelDs2482Test, ChannelSelectAndItsCode) {
  // The channel number is the low nibble, with its inverse above it: 0xD2 selects channel 2. The
  // selection reads back as a different code, 0xAA.
  EXPECT_EQ(command(0xC3, 0xD2), ApiSuccess);
  EXPECT_EQ(readRegister(), 0xAA);
  EXPECT_EQ(command(0xC3, 0xD3), ApiFailed);
  // Still the code of channel 2: a refused selection keeps the channel chosen before.
  EXPECT_EQ(readRegister(), 0xAA) << "refused, yet the read pointer moved to the selection";
  EXPECT_EQ(command(0xC3, 0x87), ApiSuccess);
  // For channel 7 the written code and the one read back are the same.
  EXPECT_EQ(readRegister(), 0x87);

  // The commands run on the selected channel only.
  auto onTwo = std::make_shared<RecordingSlave>();
  bridge.setDevice(2, onTwo);
  // Channel 7 is still selected here, so the slave on channel 2 is not seen and the presence bit
  // stays clear.
  command(0xB4);
  EXPECT_EQ(readRegister(), 0x11);
  command(0xC3, 0xD2);
  command(0xB4);
  EXPECT_EQ(readRegister(), 0x13);
}

TEST_F(Ds2482Test, ChannelsBeyondTheCount) {
  EXPECT_EQ(command(0xC3, 0xD2), ApiFailed);
  // 0xB8 is the code read back for channel 0, which stays selected.
  EXPECT_EQ(readRegister(), 0xB8);
  auto slave = std::make_shared<RecordingSlave>();
  // Has to exist before the two calls below, whose messages it collects.
  korva_test::CapturedDevLog log(LogOnError);
  bridge.setDevice(1, slave);  // ignored and logged
  bridge.addDevice(5, slave);
  EXPECT_NE(log.all().find("DS2482 setDevice: 1-Wire channel 1 beyond its 1 channels"), std::string::npos) << log.all();
  EXPECT_NE(log.all().find("DS2482 addDevice: 1-Wire channel 5"), std::string::npos);
  EXPECT_FALSE(bridge.device(1));
  EXPECT_FALSE(bridge.device(5));
  // Only the test's own pointer is left, so the bridge kept no share of the slave it turned away.
  EXPECT_EQ(slave.use_count(), 1);
  EXPECT_FALSE(bridge.device(0));
}

TEST_F(EightChannelDs2482Test, DescribesRegistersAndTheSlavesPerChannel) {
  // Selects channel 3, which the description gives as a plain number, while the other registers
  // appear as eight binary digits.
  command(0xC3, 0xC3);
  command(0xD2, 0xF0);
  pugi::xml_document document;
  const pugi::xml_node device = bridge.describe(document);
  EXPECT_STREQ(device.attribute("PartNumber").value(), "DS2482");
  EXPECT_STREQ(device.attribute("Address").value(), "0x18");
  EXPECT_STREQ(device.attribute("NumChannels").value(), "8");
  std::vector<std::string> registers;
  for (pugi::xml_node reg : device.children("Register"))
    registers.push_back(std::string(reg.attribute("Name").value()) + " " + reg.text().get());
  EXPECT_EQ(registers, (std::vector<std::string>{"Status 00010000", "ReadData 00000000", "ChannelSelection 3",
                                                 "Configuration 00000000"}));
  const auto channels = device.children("OneWireChannel");
  // Channels without a slave are listed too; none was attached in this test.
  EXPECT_EQ(std::distance(channels.begin(), channels.end()), 8);
  EXPECT_FALSE(bridge.describe(pugi::xml_node{}));
}

}  // namespace
}  // namespace korva_api_sim::ds2482
