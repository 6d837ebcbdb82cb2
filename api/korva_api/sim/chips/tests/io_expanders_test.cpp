// The expander models as a bus master drives them byte by byte: which
// register a transaction reaches, what is refused and in which state the
// chip is left, and how the chips describe their registers.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "ApiReturnCode.h"
#include "chip_bus.h"
#include "sim_chips/IoExpanders.h"

namespace {

using namespace korva_api_sim;
using chip_test::Bus;
using chip_test::describe;

TEST(IoExpanderModels, PowerOnRegistersAndTheirDescription) {
  tca6408::Device tca6408(0);
  tca6408.setAddress(0x20);
  EXPECT_EQ(describe(tca6408),
            "TCA6408 0x20 Input: 0=00000000 Output: 0=11111111 PolarityInversion: 0=00000000"
            " Configuration: 0=11111111");

  pca9554::Device pca9554(0);
  pca9554.setAddress(0x04);
  EXPECT_EQ(describe(pca9554).substr(0, 12), "PCA9554 0x4 ") << "no leading zero";

  tca6424::Device tca6424(0);
  tca6424.setAddress(0x22);
  Bus bus{tca6424};
  ASSERT_EQ(bus.writeFrame(0x22, {0x8C, 0x01, 0x80, 0x00}), ApiSuccess);
  EXPECT_EQ(describe(tca6424),
            "TCA6424 0x22 Input: 0=00000000 1=00000000 2=00000000 Output: 0=11111111 1=11111111 2=11111111"
            " PolarityInversion: 0=00000000 1=00000000 2=00000000 Configuration: 0=00000001 1=10000000 "
            "2=00000000");

  // The input register is a stored byte that a reset leaves alone.
  ASSERT_EQ(bus.writeFrame(0x22, {0x01, 0x5A}), ApiSuccess);
  tca6424.setAddress(0x22);
  EXPECT_EQ(tca6424.registerValue(tca64xx::Input, 1), 0x5A);
  EXPECT_EQ(tca6424.registerValue(tca64xx::Configuration, 0), 0xFF);
}

TEST(IoExpanderModels, ACommandByteChoosesWhatTheNextReadsReturn) {
  pca9554::Device chip(0x39);
  chip.setAddress(0x39);
  Bus bus{chip};
  std::uint8_t byte = 0x77;

  // No command byte yet: the read address is refused, the chip stays idle
  // and a read is answered without data.
  EXPECT_EQ(bus.start(0x73), ApiFailed);
  EXPECT_FALSE(chip.drivesNextRead());
  EXPECT_EQ(bus.read(byte, true), ApiSuccess);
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
  chip.setAddress(0x20);
  Bus bus{chip};
  std::uint8_t byte = 0;

  // Idle: another chip's transaction passes by without touching anything.
  EXPECT_EQ(bus.writeFrame(0x21, {0x01, 0x00}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tca64xx::Output), 0xFF);

  // Writing: a repeated start with another address is refused and the
  // chip keeps writing the same register.
  EXPECT_EQ(bus.start(0x40), ApiSuccess);
  EXPECT_EQ(bus.data(0x01), ApiSuccess);
  EXPECT_EQ(bus.read(byte), ApiFailed) << "cannot read while writing";
  EXPECT_EQ(bus.start(0x42), ApiFailed);
  EXPECT_EQ(bus.data(0x33, true), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tca64xx::Output), 0x33);

  // Reading: a data byte is refused and the chip goes on reading until a
  // read ends with stop.
  EXPECT_EQ(bus.start(0x41), ApiSuccess);
  EXPECT_TRUE(chip.drivesNextRead());
  EXPECT_EQ(bus.data(0x00), ApiFailed);
  EXPECT_EQ(chip.readByte(&byte, true, false), ApiFailed) << "write already initiated";
  EXPECT_EQ(bus.read(byte, true), ApiSuccess);
  EXPECT_EQ(byte, 0x33);
  // Back in Idle: the next transaction starts afresh.
  EXPECT_FALSE(chip.drivesNextRead());
  EXPECT_EQ(bus.writeFrame(0x20, {0x02, 0xF0}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tca64xx::PolarityInversion), 0xF0);
}

// A refused byte that carries STOP still ends the transaction, so the next
// transfer, for another chip, does not reach this chip's registers.
TEST(IoExpanderModels, EveryStopEndsTheTransactionEvenARefusedOne) {
  // The command bytes 0x04 (no such group) and 0x07 (no such port, the
  // Output group chosen all the same), each refused with STOP; then another
  // chip's transfer whose bytes would be a command and a value.
  tca6408::Device tca6408(0x20);
  tca6424::Device tca6424(0x20);
  for (tca64xx::Device* chip : {static_cast<tca64xx::Device*>(&tca6408), static_cast<tca64xx::Device*>(&tca6424)}) {
    SCOPED_TRACE(chip->partNumber());
    chip->setAddress(0x20);
    Bus bus{*chip};
    EXPECT_EQ(bus.start(0x40), ApiSuccess);
    EXPECT_EQ(bus.data(chip == &tca6408 ? 0x04 : 0x07, true), ApiFailed);
    EXPECT_EQ(bus.writeFrame(0x21, {0x05, 0x00}), ApiSuccess);
    EXPECT_EQ(chip->registerValue(tca64xx::Output), 0xFF);
  }
  // A read that ends with STOP and is refused: idle afterwards as well.
  tca6408::Device chip(0x20);
  chip.setAddress(0x20);
  Bus bus{chip};
  std::uint8_t byte = 0x77;
  ASSERT_EQ(bus.writeFrame(0x20, {0x01}), ApiSuccess);
  ASSERT_EQ(bus.start(0x41), ApiSuccess);
  EXPECT_EQ(chip.readByte(&byte, true, true), ApiFailed);
  EXPECT_FALSE(chip.drivesNextRead());
  EXPECT_EQ(bus.writeFrame(0x20, {0x01, 0x12}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tca64xx::Output), 0x12);
}

TEST(IoExpanderModels, AnEmptyParentGetsNothing) {
  tca6424::Device chip(0x22);
  chip.setAddress(0x22);
  EXPECT_FALSE(chip.describe(pugi::xml_node()));
}

TEST(IoExpanderModels, Tca6424PortPointers) {
  tca6424::Device chip(0x22);
  chip.setAddress(0x22);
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

// The PCA9535's register pairs: the command byte picks the register (bit 0
// the port), each data byte moves to the pair's other port; a pin made an
// output reads back what the output register drives.
TEST(IoExpanderModels, APca9535MovesBetweenThePortsOfAPair) {
  pca9535::Device chip(0x20);
  chip.setAddress(0x23);
  EXPECT_EQ(describe(chip),
            "PCA9535 0x23 Input: 0=00000000 1=00000000 Output: 0=11111111 1=11111111"
            " PolarityInversion: 0=00000000 1=00000000 Configuration: 0=11111111 1=11111111")
      << "all inputs, whose stored levels are 0";
  Bus bus{chip};
  // The output word, low port first; the configuration from port 1 on, so
  // its second byte wraps to port 0.
  ASSERT_EQ(bus.writeFrame(0x23, {0x02, 0x34, 0x12}), ApiSuccess);
  ASSERT_EQ(bus.writeFrame(0x23, {0x07, 0x00, 0x0F}), ApiSuccess);
  EXPECT_EQ(chip.registerValue(tca64xx::Output, 0), 0x34);
  EXPECT_EQ(chip.registerValue(tca64xx::Output, 1), 0x12);
  EXPECT_EQ(chip.registerValue(tca64xx::Configuration, 0), 0x0F);
  EXPECT_EQ(chip.registerValue(tca64xx::Configuration, 1), 0x00);
  // Port 0's low four pins are inputs (the stored 0), the rest outputs.
  std::uint8_t low = 0, high = 0;
  EXPECT_EQ(bus.start(0x46), ApiSuccess);
  EXPECT_EQ(bus.data(0x00), ApiSuccess);
  EXPECT_EQ(bus.start(0x47), ApiSuccess);
  EXPECT_EQ(bus.read(low), ApiSuccess);
  EXPECT_EQ(bus.read(high, true), ApiSuccess);
  EXPECT_EQ(low, 0x30);
  EXPECT_EQ(high, 0x12);
  // No register beyond the eight.
  EXPECT_EQ(bus.start(0x46), ApiSuccess);
  EXPECT_EQ(bus.data(0x08, true), ApiFailed);
}

}  // namespace
