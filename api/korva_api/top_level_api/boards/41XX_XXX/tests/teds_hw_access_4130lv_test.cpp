// The 4130 LV's 1-Wire routing on a recording bus: which select bits reach
// the two expanders, that the switches in bits 0..5 survive, that a failed
// read leaves its expander alone, and the settling wait.
#include <gtest/gtest.h>

#include <chrono>

#include "ApiErrorCodes.h"
#include "TEDSHWAccess_4130lv.h"
#include "i2c_bus_fixture.h"

namespace {

using i2c_test::BusByte;
using i2c_test::BusCase;

class TedsRouting4130Lv : public i2c_test::I2CBusFixture {
 protected:
  teds::TEDSHWAccess_4130lv access;
  int route(std::uint32_t channel) { return access.prepareHardware(0, channel); }
};

// Expander 1 is the PCA9554 at 0x39 (bytes 72/73), expander 3 the one at
// 0x3B (76/77); both on the bridge's bus.
TEST_F(TedsRouting4130Lv, SelectBitsReachTheExpandersAndTheSwitchesStay) {
  const auto refuseReadOf3 = [](const BusByte& b) { return b.start && b.byte == 0x77; };
  const auto refuseWriteOf1 = [](const BusByte& b) { return !b.start && !b.read && b.byte == 0x65; };
  const std::vector<std::uint32_t> fourSelections(4, 0x8000000);
  const BusCase cases[] = {
      // 5 = 0b101: bit 0 to expander 1 bit 6 (0x25 & 0x3F | 0x40 = 0x65),
      // bits 2..1 = 0b10 to expander 3 bits 7..6 (0xC2 & 0x3F | 0x80 = 0x82).
      {"channel 5",
       [this] { return route(5); },
       nullptr,
       {0x25, 0xC2},
       ERR_NONE,
       "S 72 01 P S 73 r25 P S 76 01 P S 77 rC2 P S 72 01 65 P S 76 01 82 P",
       fourSelections,
       nullptr},
      // 0: every select bit low, bits 0..5 as read.
      {"channel 0",
       [this] { return route(0); },
       nullptr,
       {0xFF, 0xFF},
       ERR_NONE,
       "S 72 01 P S 73 rFF P S 76 01 P S 77 rFF P S 72 01 3F P S 76 01 3F P",
       fourSelections,
       nullptr},
      // 6 = 0b110: expander 1 bit 6 low, expander 3 bits 7 and 6 high.
      {"channel 6",
       [this] { return route(6); },
       nullptr,
       {0x40, 0x00},
       ERR_NONE,
       "S 72 01 P S 73 r40 P S 76 01 P S 77 r00 P S 72 01 00 P S 76 01 C0 P",
       fourSelections,
       nullptr},
  };
  for (const BusCase& c : cases) expectBusCase(c);

  // Expander 3 does not answer its read: it is not written (writing 0x80
  // would switch off every shunt), expander 1 is routed all the same.
  bus->clear();
  bus->refuse = refuseReadOf3;
  bus->reads = {0x25};
  EXPECT_EQ(route(5), ERR_GET_VALUE);
  const std::string log = bus->log();
  EXPECT_NE(log.find("S 72 01 65 P"), std::string::npos) << log;
  EXPECT_EQ(log.find("S 76 01 8"), std::string::npos) << log;

  // A failed write is merged into the result; the other expander is
  // written.
  bus->clear();
  bus->refuse = refuseWriteOf1;
  bus->reads = {0x25, 0xC2};
  EXPECT_EQ(route(5), ERR_SET_VALUE);
  EXPECT_NE(bus->log().find("S 76 01 82 P"), std::string::npos) << bus->log();
}

TEST_F(TedsRouting4130Lv, ChannelsBeyondTheSelectLinesAreRefused) {
  // Channel 9 would have been routed as channel 1 (bit 3 falls off).
  for (std::uint32_t channel : {8u, 9u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(channel);
    bus->clear();
    boards[0]->clearRequests();
    EXPECT_EQ(route(channel), ERR_AI_CHANNEL_NOT_VALID);
    EXPECT_EQ(bus->log(), "");
    EXPECT_TRUE(busSelectWrites().empty());
  }
}

TEST_F(TedsRouting4130Lv, EveryRoutingWaitsForTheLineToSettle) {
  const auto refuseAll = [](const BusByte&) { return true; };
  for (bool fails : {false, true}) {
    SCOPED_TRACE(fails);
    bus->clear();
    bus->refuse = fails ? std::function<bool(const BusByte&)>(refuseAll) : nullptr;
    bus->reads = {0x00, 0x00};
    const auto before = std::chrono::steady_clock::now();
    const int result = route(3);
    EXPECT_GE(std::chrono::steady_clock::now() - before, std::chrono::milliseconds(5));
    EXPECT_EQ(result != 0, fails);
  }
}

TEST_F(TedsRouting4130Lv, NothingToRestoreAndTheBridgeBus) {
  EXPECT_EQ(access.restoreHardware(0, 5), 0);
  EXPECT_EQ(bus->log(), "");
  EXPECT_EQ(access.getDS2482Address(0, 0), std::make_pair(0x30, 0x8000000));
  EXPECT_EQ(access.getDS2482Address(3, 7), std::make_pair(0x30, 0x8000000));
}

}  // namespace
