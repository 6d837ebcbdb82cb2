// The write side of the chip drivers: DAC7678, the expanders, MCP4725, the
// multiplexer with its channel guard and the channel control fields in the
// base-board expanders.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "I2CBus.h"
#include "OnBoardChips.h"
#include "PCA9546ChannelGuard.h"
#include "i2c_bus_fixture.h"

namespace i2c_test {
namespace {

using ChipWriteTest = I2CBusFixture;

// Each case calls one driver and compares its return code, the bytes on the bus and the bus
// selections. An empty log goes with a chip that refused or a call that stopped before the first
// byte.
TEST_F(ChipWriteTest, DriversWriteTheirChipsBytes) {
  const auto refuseAll = [](const BusByte&) { return true; };
  // The expected bytes follow from the arguments. DAC7678 hardware address 2 gives 0x90 + 2 * 2 =
  // 0x94, channel 8 becomes the nibble F for all outputs, and the 12-bit value is left-aligned,
  // 0xABC as AB C0. The expanders send the low byte first, so 0x123456 goes out as 56 34 12.
  // Excess bits are dropped: 0x1A5 is written as A5 to the PCA9554, and 0x1FFF as 0F FF to the
  // MCP4725.
  const BusCase cases[] = {
      {"DAC7678 all channels, with update",
       [] { return i2c_generic::DAC7678::SetDAC7678(0, 2, 0x4000000, 8, 0xABC, 1); },
       nullptr,
       {},
       ERR_NONE,
       "S 94 3F AB C0 P",
       {0x4000000},
       nullptr},
      {"DAC7678 channel 9 addresses channel A, no update",
       [] { return i2c_generic::DAC7678::SetDAC7678(0, 0, 0x4000000, 9, 0xFFF, 0); },
       nullptr,
       {},
       ERR_NONE,
       "S 90 00 FF F0 P",
       {0x4000000},
       nullptr},
      {"DAC7678 internal reference on",
       [] { return i2c_generic::DAC7678::SetIntRefDAC7678(0, 1, 0x4000000, true); },
       nullptr,
       {},
       ERR_NONE,
       "S 92 80 00 10 P",
       {0x4000000},
       nullptr},
      {"DAC7678 silent: selected once, 776",
       [] { return i2c_generic::DAC7678::SetDAC7678(0, 2, 0x4000000, 1, 0x100, 1); },
       refuseAll,
       {},
       ERR_SET_VALUE,
       "",
       {0x4000000},
       nullptr},
      {"TCA6424 data, port 0 first",
       [] { return i2c_generic::Set_TCA6424_Data(0, 0x44, 0x10000, 0x123456); },
       nullptr,
       {},
       ERR_NONE,
       "S 44 84 56 34 12 P",
       {0x10000},
       nullptr},
      // Every attempt selects the bus: 10 attempts for the direction, 11 for
      // the data; the primitive's code of the last one.
      {"TCA6424 direction, chip silent",
       [] { return i2c_generic::Set_TCA6424_Direction(0, 0x44, 0x10000, 0xFFFFFF); },
       refuseAll,
       {},
       ERR_SET_VALUE,
       "",
       std::vector<std::uint32_t>(10, 0x10000),
       nullptr},
      {"TCA6424 data, chip silent",
       [] { return i2c_generic::Set_TCA6424_Data(0, 0x44, 0x10000, 0); },
       refuseAll,
       {},
       ERR_SET_VALUE,
       "",
       std::vector<std::uint32_t>(11, 0x10000),
       nullptr},
      {"MCP4725 drops bits 12..15, bus kept for mask 0",
       [] { return i2c_generic::Set_MCP4725(0, 0xC0, 0, 0x1FFF); },
       nullptr,
       {},
       ERR_NONE,
       "S C0 0F FF P",
       {},
       nullptr},
      {"PCA9535 output ports, port 0 first",
       [] { return i2c_generic::PCA9535::SetPCA9535OutputPort(0, 3, 0x4000000, 0xCFFF); },
       nullptr,
       {},
       ERR_NONE,
       "S 46 02 FF CF P",
       {0x4000000},
       nullptr},
      {"PCA9554 register",
       [] { return i2c_generic::PCA9554::SetPCA9554(0, 1, 0x4000000, 1, 0x1A5); },
       nullptr,
       {},
       ERR_NONE,
       "S 72 01 A5 P",
       {0x4000000},
       nullptr},
      {"PCA9554 bus refused",
       [] { return i2c_generic::PCA9554::SetPCA9554(0, 1, 0, 1, 0); },
       nullptr,
       {},
       kI2CBusMaskInvalid,
       "",
       {},
       nullptr},
  };
  for (const BusCase& c : cases) expectBusCase(c);
}

// The two-bit field of an AI channel, by read-modify-write of the
// base-board expanders.
TEST_F(ChipWriteTest, ChannelControlFieldsChangeOnlyTheirBits) {
  // In the logs an r marks a byte read from the chip, and the address with its lowest bit set,
  // such as 73 for 72, opens the read. Channel 5 of 8 belongs to the third pair: the FF read back
  // becomes DF, so only bit 5 changes. The TCA6424 case reads three ports and writes all three,
  // the first two as FF whatever was read. Channel 8 is one past the last and is refused with no
  // bus traffic.
  const struct Case {
    const char* name;
    std::uint32_t aiChannels;
    std::function<int()> call;
    // The bytes the chip will answer, in order: one for the single-port expanders, three for the
    // TCA6424.
    std::deque<std::uint8_t> reads;
    int result;
    std::string log;
  } cases[] = {
      // Odd channels live in expander 1, a pair sharing bits 4..5.
      {"8 AI, channel 5, (1, 0)",
       8,
       [] { return setChannelControlBits(0, 5, 1, 0); },
       {0xFF},
       ERR_NONE,
       "S 72 01 P S 73 rFF P S 72 01 DF P"},
      {"4 AI, channel 3 in expander 3",
       4,
       [] { return setChannelControlBits(0, 3, 0, 0); },
       {0x00},
       ERR_NONE,
       "S 76 01 P S 77 r00 P S 76 01 C0 P"},
      {"TCA6424, 4 AI, channel 1, (0, 1): low ports forced",
       4,
       [] { return setChannelControlBitsTCA6424(0, 1, 0, 1); },
       {0x00, 0x00, 0xF0},
       ERR_NONE,
       "S 46 84 S 47 r00 r00 rF0 P S 46 84 FF FF F4 P"},
      {"channel beyond the board's eight",
       8,
       [] { return setChannelControlBits(0, 8, 1, 0); },
       {},
       ERR_PARAM_INVALID,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The same channel number can map to another expander depending on this count, so it is set
    // before the call.
    g_boardProps[0].FeatureInfo.Board.MaxChannelCountAI = c.aiChannels;
    bus->clear();
    bus->reads = c.reads;
    EXPECT_EQ(c.call(), c.result);
    EXPECT_EQ(bus->log(), c.log);
  }
}

// The transport gets 7-bit addresses, logged in decimal: 0x40 arrives as 32 and 0xE0 as 112. A
// multiplexer port becomes a single bit, port 2 as 0x04, and deselecting writes 0. Data wider than
// a byte is cut, 0x1F0 to 0xF0.
TEST_F(ChipWriteTest, TransportDriversHandTheirBytesToTheTransport) {
  installTransport();
  EXPECT_EQ(i2c_generic::Set_TCA6408_Data(0, 0x40, 0x10000, 0x5A), ERR_NONE);
  EXPECT_EQ(i2c_generic::Set_TCA6408_Direction(0, 0x40, 0x10000, 0x1F0), ERR_NONE);
  EXPECT_EQ(i2c_generic::PCA9546::selectChannel(0, 0xE0, 0x20000, 2), ERR_NONE);
  EXPECT_EQ(i2c_generic::PCA9546::deselectChannels(0, 0xE0, 0x20000), ERR_NONE);
  // The multiplexer has ports 0 to 3. Port 4 is refused before the transport is called, which is
  // why six requests leave only five calls below.
  EXPECT_EQ(i2c_generic::PCA9546::selectChannel(0, 0xE0, 0x20000, 4), ERR_PARAM_INVALID);
  // 776 is 0x0308, the value of ERR_SET_VALUE; deselectChannels has to hand it through unchanged.
  transport->results = {776};
  EXPECT_EQ(i2c_generic::PCA9546::deselectChannels(0, 0xE0, 0x20000), 776) << "the transport's code";
  EXPECT_EQ(transport->calls, (std::vector<std::string>{
                                  "writeCommandByte(32,0x10000,0x01,0x5A)",
                                  "writeCommandByte(32,0x10000,0x03,0xF0)",
                                  "writeByte(112,0x20000,0x04)",
                                  "writeByte(112,0x20000,0x00)",
                                  "writeByte(112,0x20000,0x00)",
                              }));
  // These drivers must go through the transport alone and put nothing on the bus directly.
  EXPECT_EQ(bus->log(), "");
}

// The guard deselects every port when its scope ends, also after a
// selection the bus refused and when the scope is left by an exception;
// a refused deselection does not leave the destructor.
TEST_F(ChipWriteTest, TheChannelGuardDeselectsWhateverTheSelectionAnswered) {
  installTransport();
  // Only the selection is refused here; the deselection that follows finds a willing transport.
  transport->results = {776};
  {
    // The selection runs first, as an argument, and the guard receives its result. It shows 0 in
    // selected for the refused call, yet still holds the address and mask for the deselection.
    i2c_generic::PCA9546ChannelGuard guard(i2c_generic::PCA9546::selectChannel(0, 0xE0, 0x80000, 2), 0, 0xE0, 0x80000);
    EXPECT_EQ(guard.selected, 0);
  }
  // Now the selection succeeds and the deselection is refused while the exception is unwinding. A
  // destructor that threw at this point would end the program, so catching the original
  // runtime_error shows that the refusal stayed inside.
  transport->results = {0, 776};
  EXPECT_THROW(
      {
        i2c_generic::PCA9546ChannelGuard guard(i2c_generic::PCA9546::selectChannel(0, 0xE0, 0x40000, 1), 0, 0xE0,
                                               0x40000);
        EXPECT_EQ(guard.selected, 1);
        throw std::runtime_error("behind the port");
      },
      std::runtime_error);
  // Each selection is followed by its own write of 0. The masks 0x80000 and 0x40000 differ so that
  // the two scopes can be told apart.
  EXPECT_EQ(transport->calls, (std::vector<std::string>{
                                  "writeByte(112,0x80000,0x04)",
                                  "writeByte(112,0x80000,0x00)",
                                  "writeByte(112,0x40000,0x02)",
                                  "writeByte(112,0x40000,0x00)",
                              }));
}

}  // namespace
}  // namespace i2c_test
