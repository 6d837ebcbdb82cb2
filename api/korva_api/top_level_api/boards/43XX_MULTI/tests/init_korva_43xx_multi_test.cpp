// The bring-up of the 43XX_MULTI boards on a recording bus: the relay set-up
// of every channel (base images, expander directions, pulse, base images,
// each pass followed by 20 ms) in its order, the current range each channel
// keeps, and the per-channel steps after it (current range, trims, the
// channel DAC's power-up on the channel's own port); the TEDS access's
// routing on the same bus.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "ApiErrorCodes.h"
#include "BoardInit43xxMulti.h"
#include "BoardProp.h"
#include "TEDSHWAccess_hsmulti.h"
#include "bring_up_fixture.h"

namespace board_init_test {
namespace {

// The four-channel board (version word 4) with the family's updater and
// trims; its pauses in the sequence.
class InitKorva43xxMultiTest : public TransportBringUpFixture {
 protected:
  void SetUp() override {
    TransportBringUpFixture::SetUp();
    g_boardProps[0].TypeInfo.BaseVersion = 4;
    g_boardProps[0].FeatureInfo.Declared.AI = 4;
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 4;
    recordPauses = true;
    ASSERT_NO_FATAL_FAILURE(describeUpdaters(kUpdaters));
  }
  static constexpr const char* kUpdaters =
      "<AiUpdateType>AiUpdate_43xx_MULTI</AiUpdateType><ResCmrUpdateType>ResCmrUpdate_43xx_MULTI</ResCmrUpdateType>"
      "<CtrimmUpdateType>CtrimmUpdate_43xx_MULTI_Hf_Tune</CtrimmUpdateType>";
};

// The multiplexer select (7-bit address 0x70) of a channel's port on the
// four-channel board: bus 0x40000, port = channel.
std::string selectOf(int channel) { return fmt::format("writeByte(112,0x40000,0x{:02X})", 1u << channel); }
// The TCA6424 (8-bit 0x44, command 0x84, port 0 first): output write, and
// the read of its output register answering `image`.
std::string tca6424Of(std::uint32_t image) {
  return fmt::format("S 44 84 {:02X} {:02X} {:02X} P", image & 0xFF, image >> 8 & 0xFF, image >> 16 & 0xFF);
}
std::string tca6424Read(std::uint32_t image) {
  return fmt::format("S 44 84 S 45 r{:02X} r{:02X} r{:02X} P", image & 0xFF, image >> 8 & 0xFF, image >> 16 & 0xFF);
}
// The second TCA6408 (7-bit 0x21) output register.
std::string tca6408Of(std::uint32_t image) { return fmt::format("writeCommandByte(33,0x40000,0x01,0x{:02X})", image); }

// Per channel in order: base images, directions, 20 ms; the pulse (bits 12
// and 17 of the base inverted, 0x50), 20 ms; the base images, 20 ms; then
// per channel its current range, the trims (gain, divider resistor,
// divider capacitors: without base calibration nodes 5, 64, 7 and 7) and
// the DAC's power-up after its own port's selection. The current range a
// channel's TCA6424 holds (bit 23) stays in its base image.
TEST_F(InitKorva43xxMultiTest, EveryChannelIsSetUpInOrderKeepingItsCurrentRange) {
  const std::uint32_t held[4] = {0x800000, 0, 0x7FFFFF, 0};
  for (std::uint32_t image : held)
    for (int port = 0; port < 3; ++port) bus->reads.push_back(static_cast<std::uint8_t>(image >> (8 * port)));
  EXPECT_EQ(initKorva_43xx_Multi(0), 0);
  flush();

  std::vector<std::string> expected{"75 ms"};
  for (int c = 0; c < 4; ++c)
    expected.insert(expected.end(), {selectOf(c), tca6424Of(0x700040), selectOf(c), tca6408Of(0)});
  for (int c = 0; c < 4; ++c)
    expected.insert(expected.end(), {selectOf(c), "writeCommandByte(32,0x40000,0x03,0x00)",
                                     "writeCommandByte(33,0x40000,0x03,0x00)", "S 44 8C 00 00 00 P"});
  expected.push_back("20 ms");
  std::uint32_t base[4];
  for (int c = 0; c < 4; ++c) {
    base[c] = 0x700040 | (held[c] & 0x800000);
    expected.insert(expected.end(), {selectOf(c), tca6424Read(held[c]), selectOf(c),
                                     tca6424Of(base[c] ^ ((1u << 12) | (1u << 17))), selectOf(c), tca6408Of(0x50)});
  }
  EXPECT_EQ(base[0] ^ ((1u << 12) | (1u << 17)), 0xF21040u);
  expected.push_back("20 ms");
  for (int c = 0; c < 4; ++c)
    expected.insert(expected.end(), {selectOf(c), tca6424Of(base[c]), selectOf(c), tca6408Of(0)});
  expected.push_back("20 ms");
  for (int c = 0; c < 4; ++c) {
    expected.insert(expected.end(),
                    {selectOf(c), tca6424Read(0xFFFFFF), selectOf(c), "S 42 01 S 43 rFF P", tca6408Of(0xF5),
                     selectOf(c), "writeCommandByte(46,0x40000,0x00,0x40)", selectOf(c), "S 40 01 S 41 rFF P",
                     "writeCommandByte(32,0x40000,0x01,0x77)", selectOf(c)});
    // The DAC's power-up (8-bit 0x1E, both its channels) behind the port
    // just selected; the last one's bytes join the tail's.
    if (c < 3) expected.push_back("S 1E 20 00 03 P");
  }
  ASSERT_GE(events.size(), expected.size());
  events.resize(expected.size());
  EXPECT_EQ(events, expected);
  // The last DAC, then the base-board expander's directions and every
  // channel's control bits (value 2).
  const std::string tail = bus->log().substr(bus->log().rfind("S 44 84 S 45"));
  EXPECT_NE(tail.find("S 1E 20 00 03 P S 46 8C 00 00 00 P"), std::string::npos) << tail;
  for (const char* bits : {"FF FF FE", "FF FF FB", "FF FF EF", "FF FF BF"})
    EXPECT_NE(tail.find(std::string("S 46 84 ") + bits + " P"), std::string::npos) << bits;
}

// On the eight-channel board (version word 8) the odd channels sit on bus
// 0x80000: channel 5 is set up behind port 2 of that bus.
TEST_F(InitKorva43xxMultiTest, TheEightChannelBoardReachesItsOddChannelsOnTheSecondBus) {
  g_boardProps[0].TypeInfo.BaseVersion = 8;
  g_boardProps[0].FeatureInfo.Declared.AI = 8;
  g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = 8;
  ASSERT_NO_FATAL_FAILURE(describeUpdaters(kUpdaters));
  EXPECT_EQ(initKorva_43xx_Multi(0), 0);
  flush();
  const std::vector<std::string> firstPass(events.begin() + 1, events.begin() + 1 + 4 * 8);
  for (int c = 0; c < 8; ++c) {
    SCOPED_TRACE(c);
    const std::string bus = c % 2 == 0 ? "0x40000" : "0x80000";
    const std::string select = fmt::format("writeByte(112,{},0x{:02X})", bus, 1u << (c / 2));
    EXPECT_EQ(firstPass[4 * c], select);
    EXPECT_EQ(firstPass[4 * c + 3], fmt::format("writeCommandByte(33,{},0x01,0x00)", bus));
  }
}

// The TEDS access routes to a channel that is no IEPE channel, with no
// pause and nothing to put back; a channel beyond the variant is refused.
TEST_F(InitKorva43xxMultiTest, TheTedsAccessOnlyRoutesToAVoltageChannel) {
  g_boardProps[0].AiChnProp[3].Used = 1;
  g_boardProps[0].AiChnProp[3].Mode = 1;
  g_boardProps[0].AiChnProp[3].InputType = 2;
  teds::TEDSHWAccess_hsmulti access;
  EXPECT_EQ(access.prepareHardware(0, 3), 0);
  EXPECT_EQ(transport->calls, std::vector<std::string>{"writeByte(112,0x40000,0x08)"});
  EXPECT_TRUE(clock.sleeps.empty());
  EXPECT_EQ(access.restoreHardware(0, 3), 0);
  EXPECT_EQ(transport->calls.size(), 1u);
  EXPECT_EQ(access.prepareHardware(0, 4), ERR_AI_CHANNEL_NOT_VALID);
}

}  // namespace
}  // namespace board_init_test
