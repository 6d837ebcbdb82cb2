// The shift-register and SPI masters of the FPGA.
#include "SerialMasters.h"

#include "ApiErrorCodes.h"
#include "BoardProp.h"
#include "BoardRegisters.h"
#include "I2CReporting.h"
#include "WaitClock.h"
#include "signatures/OnBoardDeviceSignatures.h"
#include "signatures/SharedSignatures.h"

namespace {

constexpr int kSerialBar = 1;
constexpr int kShiftData = 0x200;
constexpr int kShiftControl = 0x204;
// The same bit 28 of the control register has two meanings: read back it says a shift is running,
// written it starts one. That is why waitShiftRegBusy_Clear has to succeed before ShiftReg_Write
// writes it.
constexpr std::uint32_t kShiftBusy = 1u << 28;
constexpr std::uint32_t kShiftStart = 1u << 28;
constexpr std::int64_t kShiftWaitNs = 50'000'000;
constexpr int kSpiData = 0x90;
constexpr int kSpiControl = 0x94;
constexpr std::int64_t kSpiWaitNs = 8'000'000;
constexpr int kShiftChannels = 16;

// What distinguishes the three DAC8568 loads.
struct Dac8568Master {
  const char* name;
  // A mask, not a bit number: it is ANDed with the status read from kSpiControl.
  std::uint32_t busyBit;
  // Goes to kSpiControl after the data word and starts the load.
  std::uint32_t startValue;
  bool timerStatus;  // the status line names the SPI timer
};
constexpr Dac8568Master kDac8568 = {"SPI_SetDAC8568", 1u << 1, 1, true};
// The current and voltage loads wait on the same busy bit 4, so each also waits while the other
// runs; only the start value, 2 or 1, tells them apart. kDac8568 also starts with 1, but waits on
// bit 1.
constexpr Dac8568Master kDac8568Current = {"SPI_SetDAC8568_STG_I", 1u << 4, 2, true};
constexpr Dac8568Master kDac8568Voltage = {"SPI_SetDAC8568_STG_V", 1u << 4, 1, false};

// Waits for the master to become idle, writes the data word, then writes the start value. The
// three public SPI_SetDAC8568 functions differ only in the master description they pass.
int setDac8568(const Dac8568Master& master, int board, int channel, int value) {
  korva_trace::Dac8568SetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, master.name, board, channel, value);
  korva_i2c::writeCallRecord(trace);
  // Wider values or channels would spill into the command bits.
  if (value < 0 || value > 0xFFFF || channel < 0 || channel > 15)
    return korva_i2c::reportResult(trace, ERR_PARAM_INVALID);
  KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "Polling SPI-State");
  korva::IfWaitClock& clock = korva::waitClock();
  const std::int64_t deadline = clock.nowNs() + kSpiWaitNs;
  std::uint32_t status = 0;
  // A register that cannot be read counts as busy.
  bool busy = true;
  while (true) {
    // The status is read before the clock is looked at, so the register is polled at least once,
    // and a master that becomes idle on the last read still counts as idle.
    busy = !RtReadRegisterChecked(board, kSerialBar, kSpiControl, status) || (status & master.busyBit) != 0;
    if (!busy || clock.nowNs() >= deadline) break;
    clock.yield();
  }
  // Leaves before the data register is touched, so a timeout does not overwrite the word of a load
  // still in progress.
  if (busy) {
    KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "TimeoutCondition");
    KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "Error on Timeout an Busy");
    if (master.timerStatus) {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 SPITimer.GetStatus() = 0x{:08X},", status);
    } else {
      KORVA_TRACE_LOG(trace, LogDeveloperDebug, " uint32 status = 0x{:08X},", status);
    }
    return ERR_HARDWARE_ALREADY_IN_USE;
  }
  KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "BusyCleared");
  // Channel 3 with value 0x1234: 3 | 0x30 is 0x33, shifted and joined 0x331234, and moved up by
  // four bits 0x03312340. The range check above keeps the channel inside the low four bits next to
  // 0x30.
  const std::uint32_t word = ((static_cast<std::uint32_t>(channel) | 0x30u) << 16 | static_cast<std::uint32_t>(value))
                             << 4;
  int result = ERR_NONE;
  // The data must be in place before the start value is written, because that second write sets
  // the load going.
  if (!RtWriteRegister(board, kSerialBar, kSpiData, word)) result = korva_i2c::reportResult(trace, ERR_SET_VALUE);
  if (!RtWriteRegister(board, kSerialBar, kSpiControl, master.startValue))
    result = korva_i2c::reportResult(trace, ERR_SET_VALUE);
  return result;
}

}  // namespace

int ShiftReg_Init(int nBoardNo, int nChannelNo, int BitCount) {
  korva_trace::ShiftRegInitTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ShiftReg_Init", nBoardNo, nChannelNo,
                                       BitCount);
  korva_i2c::writeCallRecord(trace);
  std::uint32_t control = 0;
  // Writing a control word built from a failed read would clear the other
  // fields of the master.
  if (!RtReadRegisterChecked(nBoardNo, kSerialBar, kShiftControl, control))
    return korva_i2c::reportResult(trace, ERR_GET_VALUE);
  // The mask clears bits 16..19, 21..24 and 29 and keeps the rest. The count is stored less one in
  // bits 16..19, so the field holds 1 to 16 bits: a BitCount of 16 gives 0xF0000, and bit 20 is
  // set beside it.
  control = (control & 0xDE10FFFFu) | (static_cast<std::uint32_t>(BitCount - 1) & 0xF) << 16 | 1u << 20;
  if (!RtWriteRegister(nBoardNo, kSerialBar, kShiftControl, control))
    return korva_i2c::reportResult(trace, ERR_SET_VALUE);
  return ERR_NONE;
}

// Polls the control register about once a millisecond for up to 50 ms. A timeout comes back as
// ERR_SET_VALUE, which ShiftReg_Write then reports again under its own name.
int waitShiftRegBusy_Clear(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "waitShiftRegBusy_Clear", nBoardNo);
  korva::IfWaitClock& clock = korva::waitClock();
  const std::int64_t deadline = clock.nowNs() + kShiftWaitNs;
  while (true) {
    std::uint32_t control = 0;
    // A register that cannot be read counts as busy.
    if (RtReadRegisterChecked(nBoardNo, kSerialBar, kShiftControl, control) && (control & kShiftBusy) == 0)
      return ERR_NONE;
    // Tested after the read, so at least one read takes place however late the thread is
    // scheduled.
    if (clock.nowNs() >= deadline) return korva_i2c::reportResult(trace, ERR_SET_VALUE);
    clock.sleepMs(1);
  }
}

int ShiftReg_Write(int nBoardNo, int nChannelNo, int BrdData, bool setBit5) {
  korva_trace::ShiftRegWriteTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ShiftReg_Write", nBoardNo, nChannelNo,
                                        BrdData);
  korva_i2c::writeCallRecord(trace);
  // Has to come before g_boardProps is indexed with the board number further down.
  if (nBoardNo < 0 || nBoardNo >= kBoardPropCount) return ERR_BOARD_NOT_FOUND;
  std::uint32_t mask = 0xFFFF;
  if (nChannelNo != kShiftRegAllChannels) {
    if (nChannelNo < 0 || nChannelNo >= kShiftChannels) return korva_i2c::reportResult(trace, ERR_PARAM_INVALID);
    // A channel the master knows but the board does not have is skipped with success and no
    // register access. With MaxChannelCountAI at 8, channel 9 returns ERR_NONE, while channel 16
    // was already refused as a bad parameter.
    if (static_cast<std::uint32_t>(nChannelNo) >= g_boardProps[nBoardNo].FeatureInfo.Board.MaxChannelCountAI)
      return ERR_NONE;
    mask = 1u << nChannelNo;
  }
  if (int rc = waitShiftRegBusy_Clear(nBoardNo)) return korva_i2c::reportResult(trace, rc);
  int result = ERR_NONE;
  // The flag can only add bit 5: with setBit5 false, a bit 5 already present in BrdData stays set.
  const std::uint32_t data = static_cast<std::uint32_t>(BrdData) | (setBit5 ? 0x20u : 0u);
  if (!RtWriteRegister(nBoardNo, kSerialBar, kShiftData, data)) result = korva_i2c::reportResult(trace, ERR_SET_VALUE);
  std::uint32_t control = 0;
  // The upper half is read back and kept because it holds the bit count from ShiftReg_Init; the
  // lower half is replaced by the channel mask. Channel 3 puts 0x0008 there, and the start bit
  // goes out in the same write. A failed read skips the write.
  if (!RtReadRegisterChecked(nBoardNo, kSerialBar, kShiftControl, control) ||
      !RtWriteRegister(nBoardNo, kSerialBar, kShiftControl, (control & 0xFFFF0000u) | mask | kShiftStart))
    result = korva_i2c::reportResult(trace, ERR_SET_VALUE);
  return result;
}

int SPI_SetDAC8568(int nBoardNo, int nChannelNo, int DacVal) {
  return setDac8568(kDac8568, nBoardNo, nChannelNo, DacVal);
}
int SPI_SetDAC8568_STG_I(int nBoardNo, int nChannelNo, int DacVal) {
  return setDac8568(kDac8568Current, nBoardNo, nChannelNo, DacVal);
}
int SPI_SetDAC8568_STG_V(int nBoardNo, int nChannelNo, int DacVal) {
  return setDac8568(kDac8568Voltage, nBoardNo, nChannelNo, DacVal);
}
