// The AD5627R and AD5667 models as the bus feeds them: frames, the LDAC
// pin and modes, the refused bytes and the description.
#include "sim_chips/Ad56x7.h"

#include <gtest/gtest.h>

#include "chip_bus.h"

namespace {

using namespace korva_api_sim;
using chip_test::Bus;

struct Ad56x7 : ::testing::Test {
  ad5627r::Device ad5627r{false};  // LDAC pin low, as the simulator makes them
  ad5667::Device ad5667{true};     // LDAC pin high
  void SetUp() override {
    ASSERT_TRUE(ad5627r.setAddress(0x0C));
    ASSERT_TRUE(ad5667.setAddress(0x0F));
  }
};

TEST_F(Ad56x7, ACommandThreeFrameLoadsAndUpdatesByResolution) {
  Bus a{ad5627r}, b{ad5667};
  EXPECT_EQ(a.writeFrame(0x0C, {0x18, 0xAB, 0xCD}), ApiSuccess);
  EXPECT_EQ(b.writeFrame(0x0F, {0x18, 0xAB, 0xCD}), ApiSuccess);
  EXPECT_EQ(ad5627r.channel(0).input, 0xABC);
  EXPECT_EQ(ad5627r.channel(0).dac, 0xABC);
  EXPECT_EQ(ad5667.channel(0).dac, 0xABCD);
  EXPECT_EQ(ad5667.channel(1).dac, 0);
}

TEST_F(Ad56x7, WithTheLdacPinHighTheDacRegisterWaitsForAnUpdate) {
  Bus bus{ad5667};
  // Command 0 for channel B loads its input register only ...
  ASSERT_EQ(bus.writeFrame(0x0F, {0x01, 0x12, 0x34}), ApiSuccess);
  EXPECT_EQ(ad5667.channel(1).input, 0x1234);
  EXPECT_EQ(ad5667.channel(1).dac, 0);
  // ... until command 1 copies it.
  ASSERT_EQ(bus.writeFrame(0x0F, {0x09, 0x00, 0x00}), ApiSuccess);
  EXPECT_EQ(ad5667.channel(1).dac, 0x1234);
  // Command 2 with selector 1 loads B, then updates both from their inputs.
  ASSERT_EQ(bus.writeFrame(0x0F, {0x00, 0x11, 0x11}), ApiSuccess);
  ASSERT_EQ(bus.writeFrame(0x0F, {0x11, 0x22, 0x22}), ApiSuccess);
  EXPECT_EQ(ad5667.channel(0).dac, 0x1111);
  EXPECT_EQ(ad5667.channel(1).dac, 0x2222);
  // LDAC mode 1 for A: its DAC register follows every load.
  ASSERT_EQ(bus.writeFrame(0x0F, {0x30, 0x00, 0x01}), ApiSuccess);
  ASSERT_EQ(bus.writeFrame(0x0F, {0x00, 0x33, 0x33}), ApiSuccess);
  EXPECT_EQ(ad5667.channel(0).dac, 0x3333);
  EXPECT_EQ(ad5667.channel(0).ldacMode, 1);
}

TEST_F(Ad56x7, FramesWithoutStopFollowEachOther) {
  Bus bus{ad5627r};
  ASSERT_EQ(bus.start(0x18), ApiSuccess);
  for (std::uint8_t selector : {0, 1, 7}) {
    EXPECT_EQ(bus.data(static_cast<std::uint8_t>(0x18 | selector)), ApiSuccess);
    EXPECT_EQ(bus.data(0x10 + selector), ApiSuccess);
    EXPECT_EQ(bus.data(0x00, selector == 7), ApiSuccess);
  }
  EXPECT_EQ(ad5627r.channel(0).dac, 0x170);
  EXPECT_EQ(ad5627r.channel(1).dac, 0x170);
}

TEST_F(Ad56x7, SetAddressAcceptsTheThreeAddressesAndResetsEitherWay) {
  const struct {
    std::uint8_t address;
    bool accepted;
  } cases[] = {{0x0C, true}, {0x0E, true}, {0x0F, true}, {0x0D, false}, {0x0B, false}, {0x8C, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.address});
    ad5627r::Device chip(false);
    ASSERT_TRUE(chip.setAddress(0x0E));
    Bus bus{chip};
    ASSERT_EQ(bus.writeFrame(0x0E, {0x38, 0x01, 0x00}), ApiSuccess);  // reference on
    ASSERT_EQ(bus.writeFrame(0x0E, {0x18, 0x55, 0x50}), ApiSuccess);
    EXPECT_EQ(chip.setAddress(c.address), c.accepted);
    EXPECT_EQ(chip.address(), c.accepted ? c.address : 0x0E);
    EXPECT_EQ(chip.channel(0).dac, 0);
    pugi::xml_document doc;
    EXPECT_STREQ(chip.describe(doc).child_value("ExternalReference"), "1");
  }
}

TEST_F(Ad56x7, RefusedBytesEndTheTransfer) {
  Bus bus{ad5627r};
  // An LS data byte 0x5D with STOP is executed and answered 513; a reset
  // command clears the held byte and is answered 512.
  EXPECT_EQ(bus.writeFrame(0x0C, {0x18, 0x00, 0x5D}), ApiFailed);
  EXPECT_EQ(ad5627r.channel(0).dac, 0x005);
  EXPECT_EQ(bus.writeFrame(0x0C, {0x28, 0x00, 0x5D}), ApiSuccess);
  EXPECT_EQ(ad5627r.channel(0).dac, 0);

  // Address 8 is refused, other foreign addresses pass; the chip stays idle.
  EXPECT_EQ(bus.start(0x10), ApiFailed);
  EXPECT_EQ(bus.start(0x12), ApiSuccess);
  EXPECT_EQ(bus.data(0x18), ApiSuccess);
  EXPECT_EQ(bus.data(0x44), ApiSuccess);
  EXPECT_EQ(bus.data(0x40, true), ApiSuccess);
  EXPECT_EQ(ad5627r.channel(0).dac, 0);

  // A read, a command byte with bit 6 set, a START inside a frame.
  EXPECT_EQ(bus.start(0x19), ApiFailed);
  EXPECT_EQ(bus.start(0x18), ApiSuccess);
  EXPECT_EQ(bus.data(0x58), ApiFailed);
  EXPECT_EQ(bus.data(0x18), ApiSuccess) << "idle again: a data byte is ignored";
  EXPECT_EQ(bus.start(0x18), ApiSuccess);
  EXPECT_EQ(bus.data(0x18), ApiSuccess);
  EXPECT_EQ(bus.start(0x18), ApiFailed);
}

// A frame of commands 0..3 with a selector other than 0, 1 or 7 cannot
// execute: the byte is refused, nothing changes, and the next byte starts
// afresh instead of being taken as a further LS data byte.
TEST_F(Ad56x7, AFrameWithABadChannelSelectorIsRefusedAndEndsTheTransfer) {
  Bus bus{ad5627r};
  ASSERT_EQ(bus.start(0x18), ApiSuccess);
  EXPECT_EQ(bus.data(0x1A), ApiSuccess);
  EXPECT_EQ(bus.data(0xAB), ApiSuccess);
  EXPECT_EQ(bus.data(0xCD), ApiFailed);
  EXPECT_EQ(bus.data(0xEF), ApiSuccess);
  EXPECT_EQ(bus.data(0x12, true), ApiSuccess);
  EXPECT_EQ(ad5627r.channel(0).dac, 0);
  EXPECT_EQ(ad5627r.channel(1).dac, 0);
  // The chip takes the next frame.
  EXPECT_EQ(bus.writeFrame(0x0C, {0x19, 0xAB, 0xCD}), ApiSuccess);
  EXPECT_EQ(ad5627r.channel(1).dac, 0xABC);
}

TEST_F(Ad56x7, PowerDownReferenceAndDescription) {
  ad5627r::Device fresh(false);
  ASSERT_TRUE(fresh.setAddress(0x0C));
  EXPECT_EQ(chip_test::describeRaw(fresh),
            "<Device PartNumber=\"AD5627R\" Address=\"0CH\"><ExternalReference>1</ExternalReference>"
            "<Registers DAC=\"A\"><LDACMode>0</LDACMode><D>0</D><OperatingMode>0</OperatingMode></Registers>"
            "<Registers DAC=\"B\"><LDACMode>0</LDACMode><D>0</D><OperatingMode>0</OperatingMode></Registers>"
            "<FramesSinceUpdate/></Device>");
  Bus bus{fresh};
  ASSERT_EQ(bus.writeFrame(0x0C, {0x20, 0x00, 0x22}), ApiSuccess);  // B powers down, mode 2
  ASSERT_EQ(bus.writeFrame(0x0C, {0x38, 0x00, 0x01}), ApiSuccess);  // reference on
  pugi::xml_document doc;
  const pugi::xml_node device = fresh.describe(doc);
  EXPECT_STREQ(device.child_value("ExternalReference"), "0");
  EXPECT_STREQ(device.find_child_by_attribute("Registers", "DAC", "B").child_value("OperatingMode"), "2");
  EXPECT_STREQ(device.find_child_by_attribute("Registers", "DAC", "A").child_value("OperatingMode"), "0");

  // The AD5667 has no reference: command 7 changes nothing.
  Bus b{ad5667};
  ASSERT_EQ(b.writeFrame(0x0F, {0x38, 0x00, 0x01}), ApiSuccess);
  pugi::xml_document other;
  const pugi::xml_node ad5667Device = ad5667.describe(other);
  EXPECT_STREQ(ad5667Device.attribute("PartNumber").value(), "AD5667");
  EXPECT_STREQ(ad5667Device.attribute("Address").value(), "0FH");
  EXPECT_STREQ(ad5667Device.child_value("ExternalReference"), "1");
  EXPECT_FALSE(ad5667.describe(pugi::xml_node()));
}

// The other chips' frames the DAC sees are kept until a command writes its
// registers again, the latest 16 of them; a command that leaves the
// registers (LDAC mode) keeps the list.
TEST_F(Ad56x7, TheFramesOfOtherChipsSinceTheLastUpdateAreKept) {
  Bus bus{ad5667};
  ASSERT_EQ(bus.writeFrame(0x0F, {0x18, 0x12, 0x34}), ApiSuccess);
  EXPECT_TRUE(ad5667.framesSinceUpdate().empty());
  bus.writeFrame(0x22, {0x04, 0x00});
  bus.writeFrame(0x21, {0x01});
  ASSERT_EQ(bus.writeFrame(0x0F, {0x30, 0x00, 0x01}), ApiSuccess);  // LDAC mode only
  EXPECT_EQ(ad5667.framesSinceUpdate(), (std::vector<std::uint8_t>{0x22, 0x21}));
  pugi::xml_document doc;
  EXPECT_STREQ(ad5667.describe(doc).child_value("FramesSinceUpdate"), "22H 21H");
  for (int i = 0; i < 20; ++i) bus.writeFrame(static_cast<std::uint8_t>(0x40 + i), {0x00});
  ASSERT_EQ(ad5667.framesSinceUpdate().size(), ad56x7y::Device::kSeenLimit);
  EXPECT_EQ(ad5667.framesSinceUpdate().back(), 0x40 + 19);
  ASSERT_EQ(bus.writeFrame(0x0F, {0x19, 0x00, 0x01}), ApiSuccess);
  EXPECT_TRUE(ad5667.framesSinceUpdate().empty());
}

}  // namespace
