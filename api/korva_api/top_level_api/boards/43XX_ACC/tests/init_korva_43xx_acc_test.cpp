// The bring-up of the 43xx ACC boards on a recording bus: the relay set-up
// of every channel (base images, expander directions, pulse, base images)
// in its order, and the relay writes' results in the bring-up's result.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardBackendAccess.h"
#include "BoardDocuments.h"
#include "BoardInit43xxAcc.h"
#include "BoardProp.h"
#include "ChannelUpdateAI_43XX_ACC.h"
#include "DeviceUpdater43xxAcc.h"
#include "KorvaBackends.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

class InitKorva43xxAccTest : public TransportBringUpFixture {
 protected:
  void SetUp() override {
    TransportBringUpFixture::SetUp();
    g_boardProps[0].FeatureInfo.Declared.AI = 4;
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 4;
    ASSERT_NO_FATAL_FAILURE(
        describeUpdaters("<AiUpdateType>AiUpdate_43xx_ACC</AiUpdateType><ResCmrUpdateType>ResCmrUpdate_None"
                         "</ResCmrUpdateType><CtrimmUpdateType>CtrimmUpdate_None</CtrimmUpdateType>"));
  }
};

// The multiplexer select (7-bit address 0x70) of a channel's port.
std::string selectOf(int channel) {
  return fmt::format("writeByte(112,0x{:X},0x{:02X})", channel % 2 == 0 ? 0x40000 : 0x80000, 1u << (channel / 2));
}
std::string busOf(int channel) { return channel % 2 == 0 ? "0x40000" : "0x80000"; }
// The TCA6424 output write (8-bit 0x44, command 0x84, port 0 first).
std::string tca6424Of(std::uint32_t image) {
  return fmt::format("S 44 84 {:02X} {:02X} {:02X} P", image & 0xFF, image >> 8 & 0xFF, image >> 16 & 0xFF);
}

TEST_F(InitKorva43xxAccTest, EveryChannelsRelaysAreSetUpAndPulsedOnceInOrder) {
  ASSERT_EQ(initKorva_43xx_ACC(0), 0);
  flush();
  std::vector<std::string> expected;
  const auto relays = [&](std::uint32_t image24, std::uint32_t image8) {
    for (int c = 0; c < 4; ++c) {
      expected.push_back(selectOf(c));
      expected.push_back(tca6424Of(image24));
      expected.push_back(selectOf(c));
      expected.push_back(fmt::format("writeCommandByte(33,{},0x01,0x{:02X})", busOf(c), image8));
    }
  };
  relays(0x100080, 0);
  for (int c = 0; c < 4; ++c) {
    expected.push_back(selectOf(c));
    expected.push_back(fmt::format("writeCommandByte(32,{},0x03,0x00)", busOf(c)));
    expected.push_back(fmt::format("writeCommandByte(33,{},0x03,0x00)", busOf(c)));
    expected.push_back("S 44 8C 00 00 00 P");
  }
  relays(0x121080, 0x30);
  relays(0x100080, 0);
  EXPECT_EQ(events, expected);
}

// A refused TCA6424 write leaves the channel's TCA6408 alone and reaches
// the bring-up's result.
TEST_F(InitKorva43xxAccTest, AFailedRelayWriteIsPartOfTheResult) {
  bus->refuse = [](const i2c_test::BusByte& b) { return b.start && b.byte == 0x44; };
  EXPECT_GT(initKorva_43xx_ACC(0), 0);
  EXPECT_EQ(transport->count("writeCommandByte"), 8) << "the directions only, no TCA6408 image";
  EXPECT_EQ(korva_43xx_acc::updateRelaisI2CDevices(0, 1, nullptr, nullptr), ERR_SET_VALUE);
}

// Without the family's AI updater only the trims run; a description
// without a C-trim key answers 100008 for them.
TEST_F(InitKorva43xxAccTest, WithoutTheFamilysAiUpdaterNoRelayIsTouched) {
  auto document = std::make_shared<pugi::xml_document>();
  ASSERT_TRUE(document->load_string(
      "<BoardProperties><BoardSetup><BaseBoard><Devices><I2CAccess>I2CAccess_Test</I2CAccess></Devices>"
      "</BaseBoard></BoardSetup></BoardProperties>"));
  getBoardMgr().partAt<BoardDocuments>(0)->setPropertiesXML(document);
  getBoardMgr().partAt<BoardBackendAccess>(0)->getBackends()->createAll(0);
  EXPECT_EQ(initKorva_43xx_ACC(0), ERR_TARGET_UNKNOWN);
  flush();
  EXPECT_TRUE(events.empty());
}

// Without the chip's image the fill would start from 0 and switch every
// relay of the expander off: nothing is filled or written, the read's code
// is answered.
TEST_F(InitKorva43xxAccTest, AnExpanderWhoseImageCannotBeReadIsNeitherFilledNorWritten) {
  const device_update::DeviceUpdater_43XX_ACC updater(0);
  const device_update::DeviceLocation location{0xE0, 0x40000, 1};
  bool filled = false;
  bus->refuse = [](const i2c_test::BusByte& b) { return b.start && b.byte == 0x45; };
  EXPECT_GT(updater.updateTCA6424(
                location,
                [&](std::bitset<24>&) {
                  filled = true;
                  return 0;
                },
                false),
            0);
  EXPECT_FALSE(filled);
  EXPECT_EQ(bus->log().find(" P"), std::string::npos) << "only the read's command bytes\n" << bus->log();

  bus->refuse = [](const i2c_test::BusByte& b) { return b.start && b.byte == 0x43; };
  EXPECT_GT(updater.updateTCA6408_2(
                location,
                [&](std::bitset<8>&) {
                  filled = true;
                  return 0;
                },
                false),
            0);
  EXPECT_FALSE(filled);
  EXPECT_EQ(transport->count("writeCommandByte"), 0);
}

// A fill's error does not keep the image from the chip.
TEST_F(InitKorva43xxAccTest, AFillErrorStillWritesTheImage) {
  const device_update::DeviceUpdater_43XX_ACC updater(0);
  bus->reads = {0x01, 0x02, 0x03};
  EXPECT_EQ(updater.updateTCA6424(
                {0xE0, 0x80000, 2},
                [](std::bitset<24>& image) {
                  image.set(20);
                  return ERR_INTERNAL_ERROR;
                },
                false),
            ERR_INTERNAL_ERROR);
  EXPECT_NE(bus->log().find("S 44 84 01 02 13 P"), std::string::npos) << bus->log();
  EXPECT_EQ(transport->calls.front(), "writeByte(112,0x80000,0x04)");
}

}  // namespace
}  // namespace board_init_test
