// The connector block's 1-Wire link against the simulated XK27R block
// behind a board's UART registers: the SC18IM700 frames it sends, the
// channel selection with its read-back, what the link cannot do, and a TEDS
// read of a block sensor through it.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "ApiErrorCodes.h"
#include "SC18IM700Connection.h"
#include "TEDSHWAccess.h"
#include "TEDSHWCache.h"
#include "connector_block_fixture.h"
#include "sim_chips/OneWireSlaves.h"

namespace {

using connector_block_test::Bytes;

// A TEDS access over this link, the channel selected before each
// operation.
class BlockAccess : public teds::TEDSHWAccessCommon {
 public:
  std::shared_ptr<teds::TEDSHWCache> cache = std::make_shared<teds::TEDSHWCache>();
  // The selection goes through a temporary link that is gone before getConnection builds the one
  // used for the transfer. The chosen channel therefore has to hold in the block's hardware, not
  // in a link object.
  int prepareHardware(std::uint32_t board, std::uint32_t channel) override {
    return teds::SC18IM700Connection(static_cast<int>(board), static_cast<int>(channel))
        .selectChannel(static_cast<int>(channel));
  }
  std::shared_ptr<teds::IfTEDSHWConnection> getConnection(std::uint32_t board, std::uint32_t channel) override {
    return std::make_shared<teds::SC18IM700Connection>(static_cast<int>(board), static_cast<int>(channel));
  }
  std::int32_t getI2CBusMask(std::uint32_t, std::uint32_t) override { return 0; }

 protected:
  // With each channel reported as supported, the read of channel 12 in the last test gets as far
  // as the line and answers WARNING_TEDS_NOT_FOUND, not a refusal.
  bool channelSupportsTeds(std::uint32_t, std::uint32_t) override { return true; }
  std::shared_ptr<teds::TEDSHWCache> channelCache(std::uint32_t, std::uint32_t) override { return cache; }
};

using SC18IM700ConnectionTest = connector_block_test::ConnectorBlockFixture;

TEST_F(SC18IM700ConnectionTest, FramesAddressTheChannelsBridge) {
  teds::SC18IM700Connection low(0, 3), high(0, 11);
  EXPECT_EQ(low.i2cAddress(), 0x30);
  EXPECT_EQ(high.i2cAddress(), 0x32);
  // A read sends the address with bit 0 set (0x30 | 1 = 0x31) and the number of bytes wanted. A
  // write sends the even address and counts its data bytes; a write with a read after it repeats
  // the start with no stop in between.
  EXPECT_EQ(low.makeI2CFrame(0, 0, 0, false), (Bytes{'S', 0x31, 0x01, 'P'}));
  EXPECT_EQ(low.makeI2CFrame(1, 0xB4, 0, false), (Bytes{'S', 0x30, 0x01, 0xB4, 'P'}));
  EXPECT_EQ(high.makeI2CFrame(2, 0xE1, 0xF0, true), (Bytes{'S', 0x32, 0x02, 0xE1, 0xF0, 'S', 0x33, 0x01, 'P'}));
  // There is no frame for three bytes, and an empty one is how the builder says so.
  EXPECT_TRUE(low.makeI2CFrame(3, 1, 2, true).empty());
}

TEST_F(SC18IM700ConnectionTest, AChannelIsSelectedAndConfirmed) {
  teds::SC18IM700Connection link(0, 3);
  ASSERT_EQ(link.selectChannel(3), 0);
  EXPECT_EQ(regs.sent,
            (Bytes{'S', 0x30, 0x02, 0xC3, 0xC3, 'S', 0x31, 0x01, 'P', 'W', 0x02, 0xAA, 'P', 'O', 0x0F, 'P'}));

  regs.sent.clear();
  teds::SC18IM700Connection second(0, 11);
  ASSERT_EQ(second.selectChannel(11), 0);
  // Channel 11 is input 3 of the second bridge (11 - 8 = 3), so the selection bytes are those of
  // channel 3 and only the address moves to 0x32.
  EXPECT_EQ(Bytes(regs.sent.begin(), regs.sent.begin() + 5), (Bytes{'S', 0x32, 0x02, 0xC3, 0xC3}));

  // Another read-back: the GPIO set-up stays undone.
  regs.sent.clear();
  regs.replacement = 0xB8;
  EXPECT_EQ(link.selectChannel(3), ERR_AI_CHANNEL_NOT_VALID);
  EXPECT_EQ(regs.sent, (Bytes{'S', 0x30, 0x02, 0xC3, 0xC3, 'S', 0x31, 0x01, 'P'}));
}

TEST_F(SC18IM700ConnectionTest, TheConfigurationIsConfirmedByItsLowNibble) {
  teds::SC18IM700Connection link(0, 0);
  ASSERT_EQ(link.writeConfig(0xA5), 0);
  EXPECT_EQ(regs.sent,
            (Bytes{'S', 0x30, 0x02, 0xD2, 0xA5, 'S', 0x31, 0x01, 'P', 'W', 0x07, 0x05, 'P', 'W', 0x08, 0x05, 'P'}));
  // The forced read-back 0x0A ends in A where the written 0xA5 ends in 5, so the configuration is
  // not confirmed.
  regs.replacement = 0x0A;
  EXPECT_EQ(link.writeConfig(0xA5), ERROR_TEDS_COMMUNICATION);
  // Short wins over presence.
  regs.replacement = 0x06;
  EXPECT_EQ(link.detect1WNodeDevice(), 3);
}

TEST_F(SC18IM700ConnectionTest, NoBitOperationsAndNoSearch) {
  teds::SC18IM700Connection link(0, 0);
  std::uint8_t value = 0;
  EXPECT_FALSE(link.supportsTriplet());
  EXPECT_EQ(link.readBit(value), ERROR_TEDS_COMMUNICATION);
  EXPECT_EQ(link.writeBit(1), ERROR_TEDS_COMMUNICATION);
  EXPECT_EQ(link.triplet(0, value), ERROR_TEDS_COMMUNICATION);
  // The three refusals are decided in the link itself, before a frame goes out.
  EXPECT_TRUE(regs.sent.empty());
}

TEST_F(SC18IM700ConnectionTest, ABlockSensorIsReadThroughTheLink) {
  BlockAccess access;
  auto record = std::make_shared<TEDSData>();
  ASSERT_EQ(access.readTEDS(record, 0, 3, teds::kTedsPageChecksums), 0);
  const auto sensor = std::dynamic_pointer_cast<korva_api_sim::onewire::BaseDevice>(block.oneWireDevice(3));
  ASSERT_NE(sensor, nullptr);
  EXPECT_EQ(record->getROMCodeRaw(), Bytes(sensor->rom().begin(), sensor->rom().end()));
  EXPECT_EQ(record->getTEDSType(), TEDSTYPE_DS2431);
  // Four pages of 32 bytes: asking for the checksum test alone leaves the checksum bytes in the
  // stored data.
  EXPECT_EQ(record->getMemRegionData(0).size(), 128u);
  // Every page passed its checksum: the record is kept.
  EXPECT_EQ(access.cache->size(), 1u);

  // A channel without a sensor.
  EXPECT_EQ(access.readTEDS(record, 0, 12, 0), WARNING_TEDS_NOT_FOUND);
}

}  // namespace
