/*
 * Switches a board's I2C master between the on-board buses and builds the masks that name them.
 * I2C_SetChnClkSource checks the mask, repeats the register write until it is taken and, for one
 * base model, hands over to waitForBusSwitch. Both loops stop early once the board's device counts
 * as failed. All pauses and the deadline use korva::waitClock().
 */
#include "I2CBus.h"

#include <bit>

#include "BoardProp.h"
#include "BoardRegisters.h"
#include "FailedDeviceWatch.h"
#include "I2CReporting.h"
#include "KorvaBoardMgr.h"
#include "WaitClock.h"
#include "korva_core/DriverState.h"
#include "signatures/OnBoardDeviceSignatures.h"

namespace {

constexpr int kBusSelectWrites = 5;
constexpr std::uint32_t kBusSelectRetryPauseMs = 5;
constexpr std::int64_t kBusSwitchWaitNs = 100'000'000;
constexpr std::uint32_t kBusSwitchPollMs = 1;

bool waitsForBusSwitch(int board) {
  // The range check must come before the table access; a board outside the table is treated as one
  // that needs no wait.
  return board >= 0 && board < kBoardPropCount && g_boardProps[board].TypeInfo.BaseModel == kI2CSwitchWaitBaseModel;
}

// Polls the busy bit until it clears. A read that fails tells nothing about
// the bit and counts as busy.
int waitForBusSwitch(int board) {
  korva::IfWaitClock& clock = korva::waitClock();
  const std::int64_t deadline = clock.nowNs() + kBusSwitchWaitNs;
  bool everRead = false;
  do {
    // Sleeping first in a do-while loop guarantees at least one read, whatever the clock says.
    clock.sleepMs(kBusSwitchPollMs);
    std::uint32_t value = 0;
    if (RtReadRegisterChecked(board, kI2CBusSelectBar, kI2CBusSelectRegister, value)) {
      everRead = true;
      if ((value & kI2CBusSwitchBusy) == 0) return ERR_NONE;
    } else if (boardDeviceFailed(board, false)) {
      // Ends the wait before the deadline. If an earlier read had shown the bit busy, the result
      // is still 23232323, otherwise 775.
      break;
    }
  } while (clock.nowNs() < deadline && !g_simulatedMode.load());
  if (g_simulatedMode.load()) return ERR_NONE;
  return everRead ? kI2CBusSwitchTimedOut : ERR_GET_VALUE;
}

}  // namespace

int I2C_SetChnClkSource(int nBoardNo, int ClkSource) {
  korva_trace::ChannelClockSourceTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "I2C_SetChnClkSource", nBoardNo,
                                             ClkSource);
  korva_i2c::writeCallRecord(trace);
  getBoardMgr();  // throws without a board manager
  const auto mask = static_cast<std::uint32_t>(ClkSource);
  // Zero has no bit set, 0x30000 has two and 0x8000 lies outside the field, so all three are
  // refused. A negative ClkSource fails too, because its top bit is set after the cast.
  if ((mask & ~kI2CBusMaskBits) != 0 || std::popcount(mask) != 1)
    return korva_i2c::reportResult(trace, kI2CBusMaskInvalid);

  bool written = false;
  for (int i = 0; i < kBusSelectWrites && !written; ++i) {
    // Pauses only between attempts, so five failed writes add at most 4 x 5 = 20 ms.
    if (i > 0) korva::waitClock().sleepMs(kBusSelectRetryPauseMs);
    written = RtWriteRegister(nBoardNo, kI2CBusSelectBar, kI2CBusSelectRegister, mask);
    // The pause lets a busy master take the write; a board whose device
    // the driver failed takes none.
    if (!written && boardDeviceFailed(nBoardNo, false)) break;
  }
  if (!written) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  if (!waitsForBusSwitch(nBoardNo)) return ERR_NONE;
  return korva_i2c::reportResult(trace, waitForBusSwitch(nBoardNo));
}

// Channel 7 gives 0x800000. Without the upper limit, channel 8 would give 0x1000000, the clock
// synthesiser's bus.
std::uint32_t I2C_GetChnClkSourceMask(int channel) { return channel >= 0 && channel <= 7 ? 0x10000u << channel : 0u; }

std::uint32_t I2C_GetChnGroupBusMask(int channel) {
  if (channel >= 0 && channel <= 3) return 0x10000u;
  // The same bit as the single-channel mask of channel 4, 0x10000 << 4.
  if (channel >= 4 && channel <= 7) return 0x100000u;
  return 0u;
}

std::uint32_t I2C_GetBaseBoardBusMask() { return kI2CBaseBoardBusMask; }
