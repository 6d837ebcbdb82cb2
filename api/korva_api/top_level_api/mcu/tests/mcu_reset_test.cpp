// The reset sequences of both board kinds through the simulated board: the
// line register writes, the framing, the synchronisation with the boot
// loader, and a boot mode nobody knows.
#include <gtest/gtest.h>

#include "ApiErrorCodes.h"
#include "mcu_fixture.h"

namespace mcu_test {
namespace {

using McuResetTest = McuBoardFixture;

TEST_F(McuResetTest, ResetsDriveTheLinesAndSynchroniseWithTheBootLoader) {
  struct Case {
    const char* name;
    const char* mcuType;
    std::uint32_t controlBar, controlOffset, controlBefore;
    std::uint32_t bootMode;
    bool mute;  // the boot loader never answers
    int result;
    std::vector<std::uint32_t> controlWrites;
    std::vector<std::uint32_t> rateWrites;       // after construction
    std::vector<std::uint32_t> lineOwnerWrites;  // TimingV3 0x40A8
    bool bootLoader;                             // where the peer runs afterwards
  };
  const Case cases[] = {
      {"CC2 into the application",
       "MCU_STM32_PTP_CC2",
       1,
       0xC44,
       0x6,
       1,
       false,
       ERR_NONE,
       {0x5, 0x4},
       {0x7},
       {},
       false},
      {"CC2 into the boot loader",
       "MCU_STM32_PTP_CC2",
       1,
       0xC44,
       0x0,
       0,
       false,
       ERR_NONE,
       {0x3, 0x2},
       {0x803F},
       {},
       true},
      {"CC2 boot loader silent",
       "MCU_STM32_PTP_CC2",
       1,
       0xC44,
       0x0,
       0,
       true,
       ERR_INTERNAL_ERROR,
       {0x3, 0x2},
       {0x803F},
       {},
       true},
      {"TimingV3 into the boot loader",
       "MCU_STM32_PTP_TIMING_V3",
       1,
       0x40B0,
       0x80,
       0,
       false,
       ERR_NONE,
       {0x40, 0xC0},
       {0x8007},
       {0xC0},
       true},
      {"TimingV3 into the application",
       "MCU_STM32_PTP_TIMING_V3",
       1,
       0x40B0,
       0xC0,
       1,
       false,
       ERR_NONE,
       {0x00, 0x80},
       {0x0},
       {0xC0, 0x00},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    describe(c.mcuType);
    auto access = makeAccess();
    ASSERT_NE(access, nullptr);
    setRegister(c.controlBar, c.controlOffset, c.controlBefore);
    setRegister(1, 0x40A8, 0);
    registers.writes.clear();
    peer->received.clear();
    peer->mute = c.mute;
    clock.now = 0;
    EXPECT_EQ(access->resetDevice(c.bootMode), c.result);
    EXPECT_EQ(registers.valuesOf(c.controlBar, c.controlOffset), c.controlWrites);
    const bool cc2 = c.controlOffset == 0xC44;
    EXPECT_EQ(registers.valuesOf(cc2 ? 2 : 1, cc2 ? 0xD0 : 0x344), c.rateWrites);
    EXPECT_EQ(registers.valuesOf(1, 0x40A8), c.lineOwnerWrites);
    EXPECT_EQ(peer->inBootLoader(), c.bootLoader);
    const auto syncs = std::count(peer->received.begin(), peer->received.end(), mcu_access::kSync);
    if (c.bootMode == 1) {
      EXPECT_EQ(syncs, 0);
    } else if (c.mute) {
      // 1 s to settle, then a synchronisation byte at least every 1.1 s for 10 s.
      EXPECT_GE(clock.elapsedMs(), 11000);
      EXPECT_GE(syncs, 9);
    } else {
      EXPECT_EQ(syncs, 1) << "answered at the first try";
    }
  }
}

TEST_F(McuResetTest, AnUnknownBootModeTouchesNoRegister) {
  for (const char* mcuType : {"MCU_STM32_PTP_CC2", "MCU_STM32_PTP_TIMING_V3"}) {
    SCOPED_TRACE(mcuType);
    describe(mcuType);
    auto access = makeAccess();
    ASSERT_NE(access, nullptr);
    registers.writes.clear();
    EXPECT_EQ(access->resetDevice(2), ERR_INTERNAL_ERROR);
    EXPECT_TRUE(registers.writes.empty()) << "the lines stay with the board";
    EXPECT_TRUE(clock.sleeps.empty());
  }
}

}  // namespace
}  // namespace mcu_test
