// The bus selection: mask checks, the retried register write and the wait
// for the bus switch of the boards that report it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "ApiErrorCodes.h"
#include "I2CBus.h"
#include "KorvaIoctl.h"
#include "i2c_bus_fixture.h"

namespace i2c_test {
namespace {

using BusSelectTest = I2CBusFixture;

// Each case prepares the register, the injected failures and the clock, makes one selection, and
// then compares the result, the number of register writes and the exact pauses.
TEST_F(BusSelectTest, TheMaskIsCheckedTheWriteRetriedAndTheSwitchAwaited) {
  struct Case {
    const char* name;
    int mask;
    std::uint32_t baseModel;
    int failedWrites;  // writes of the bus-select register that fail first
    bool busyStuck;    // bit 31 reads back set
    bool readsFail;    // every read of the register fails
    bool simulated;
    int result;
    std::size_t writes;                 // attempts to write the register
    std::vector<std::uint32_t> sleeps;  // pauses before the answer
  };
  // One hundred pauses of 1 ms: how long the selection waits for the switch before it gives up.
  const std::vector<std::uint32_t> pollsFor100ms(100, 1);
  // A valid mask has exactly one bit, and bit 31 is not available because it reports busy; bad
  // masks are refused without a write. Failed writes are repeated after 5 ms, five attempts at
  // most: two failures make 3 writes and 2 pauses, five make 5 writes and 4 pauses, as none
  // follows the last. Only kI2CSwitchWaitBaseModel waits for the switch, pausing 1 ms even when it
  // is done at once, and a simulated board does not insist on the bit clearing.
  const Case cases[] = {
      {"no bus", 0, 0, 0, false, false, false, kI2CBusMaskInvalid, 0, {}},
      {"two buses", 0x30000, 0, 0, false, false, false, kI2CBusMaskInvalid, 0, {}},
      {"a bit below 16", 0x4000001, 0, 0, false, false, false, kI2CBusMaskInvalid, 0, {}},
      {"bit 31 besides a bus", static_cast<int>(0x80010000u), 0, 0, false, false, false, kI2CBusMaskInvalid, 0, {}},
      {"base board", 0x4000000, 0, 0, false, false, false, ERR_NONE, 1, {}},
      {"two failed writes", 0x10000, 0, 2, false, false, false, ERR_NONE, 3, {5, 5}},
      {"five failed writes", 0x10000, 0, 5, false, false, false, ERR_SET_VALUE, 5, {5, 5, 5, 5}},
      {"switch done at once", 0x10000, kI2CSwitchWaitBaseModel, 0, false, false, false, ERR_NONE, 1, {1}},
      {"busy stuck", 0x10000, kI2CSwitchWaitBaseModel, 0, true, false, false, kI2CBusSwitchTimedOut, 1, pollsFor100ms},
      {"busy stuck, simulated", 0x10000, kI2CSwitchWaitBaseModel, 0, true, false, true, ERR_NONE, 1, {1}},
      {"busy stuck, another model", 0x10000, 0x020D4313, 0, true, false, false, ERR_NONE, 1, {}},
      // A failed read says nothing about the bit: it is not taken for idle.
      {"busy read fails", 0x10000, kI2CSwitchWaitBaseModel, 0, false, true, false, ERR_GET_VALUE, 1, pollsFor100ms},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    boards[0]->clearRequests();
    // Drops failures a previous case injected and did not use up, which would otherwise hit this
    // selection.
    boards[0]->clearInjections();
    clock.sleeps.clear();
    clock.now = 0;
    g_boardProps[0].TypeInfo.BaseModel = c.baseModel;
    // Bit 31 is the busy flag of the bus-select register, at offset 0x50 of BAR 1.
    boards[0]->setReg(1, 0x50, c.busyStuck ? 0x80000000u : 0u);
    boards[0]->failNextCalls(KORVA_BAR_SET, c.failedWrites);
    boards[0]->failCall(KORVA_BAR_GET, c.readsFail);
    g_simulatedMode = c.simulated;
    EXPECT_EQ(I2C_SetChnClkSource(0, c.mask), c.result);
    // Reset right after the call, because the flag is global and would carry over into later
    // tests.
    g_simulatedMode = false;
    const auto writes = busSelectWrites();
    EXPECT_EQ(writes.size(), c.writes);
    // Retries must repeat the full mask unchanged.
    for (std::uint32_t value : writes) EXPECT_EQ(value, static_cast<std::uint32_t>(c.mask));
    EXPECT_EQ(clock.sleeps, c.sleeps);
    EXPECT_EQ(bus->log(), "") << "a selection moves no byte";
  }
}

// Channel n has bit 16 + n, and its group uses the bit of the first channel in the block of four:
// channel 7 gives 0x800000 and group 0x100000. Channels outside 0..7 give 0, a mask that the
// selection refuses.
TEST_F(BusSelectTest, MasksOfChannelsGroupsAndTheBaseBoard) {
  const struct {
    int channel;
    std::uint32_t channelMask, groupMask;
  } cases[] = {
      {0, 0x10000, 0x10000},
      {3, 0x80000, 0x10000},
      {4, 0x100000, 0x100000},
      {7, 0x800000, 0x100000},
      {8, 0, 0},
      {-1, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.channel);
    EXPECT_EQ(I2C_GetChnClkSourceMask(c.channel), c.channelMask);
    EXPECT_EQ(I2C_GetChnGroupBusMask(c.channel), c.groupMask);
  }
  EXPECT_EQ(I2C_GetBaseBoardBusMask(), 0x4000000u);
}

TEST_F(BusSelectTest, WithoutABoardManagerTheSelectionThrows) {
  releaseBoardMgr();
  EXPECT_THROW(I2C_SetChnClkSource(0, 0x10000), std::runtime_error);
  // Puts the manager back, so that what runs afterwards finds one again. The expectation above
  // does not end the test when it fails, so this line is still reached.
  createBoardMgr();
}

}  // namespace
}  // namespace i2c_test
