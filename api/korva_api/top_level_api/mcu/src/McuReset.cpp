// The reset sequences of the two board kinds and the UART over their FPGA
// registers.
#include "McuReset.h"

#include <algorithm>
#include <stdexcept>

#include "BoardRegisters.h"
#include "McuReporting.h"
#include "WaitClock.h"
#include "signatures/ClockingSignatures.h"

namespace mcu_access {
namespace {

constexpr std::uint32_t kResetPulseMs = 1;
constexpr std::uint32_t kBootLoaderSettleMs = 1000;
constexpr std::uint32_t kSyncClearMs = 5000;
constexpr std::int64_t kSyncWindowMs = 10000;
constexpr std::uint32_t kSyncAckWaitMs = 1000;
constexpr std::uint32_t kSyncRetryPauseMs = 100;

// CC2 control register bits.
constexpr std::uint32_t kCc2Control = 0xC44;
constexpr std::uint32_t kCc2Reset = 0x1;
constexpr std::uint32_t kCc2BootSelect = 0x2;
// TimingV3 line ownership and control registers.
constexpr std::uint32_t kV3LineOwner = 0x40A8;
constexpr std::uint32_t kV3Control = 0x40B0;
constexpr std::uint32_t kV3HostLines = 0xC0;
constexpr std::uint32_t kV3BootSelect = 0x40;
constexpr std::uint32_t kV3Run = 0x80;  // reset released

// UART data register reads.
constexpr std::uint32_t kUartNothing = 1u << 29;
constexpr std::uint32_t kUartErrorFlag = 1u << 28;
constexpr std::uint32_t kUartBit8Flag = 1u << 8;

// An unknown boot mode is refused before anything is touched: on the timing
// board nothing would give the lines back to the board.
template <class Scope>
bool refusesBootMode(Scope& trace, std::uint32_t boot_mode) {
  if (boot_mode == kBootLoader || boot_mode == kApplication) return false;
  korva_mcu::stepFailed(trace, ERR_INTERNAL_ERROR);
  return true;
}

}  // namespace

void MCUResetStm32BaseV1::setCommunication(std::shared_ptr<IfMCUSetBaudrate> baudrate,
                                           const std::shared_ptr<IfMCUAccess>& access,
                                           std::shared_ptr<IfMCUUartAccess> uart) {
  baudrate_ = std::move(baudrate);
  access_ = access;
  uart_ = std::move(uart);
  if (!baudrate_ || baudrate_->setBaudrate(kApplication) != 0)
    throw std::runtime_error("Unable to configure communication");
}

int MCUResetStm32BaseV1::readRegister(std::uint32_t offset, std::uint32_t& value) const {
  return RtReadRegisterChecked(board_, 1, static_cast<int>(offset), value) ? ERR_NONE : ERR_GET_VALUE;
}

int MCUResetStm32BaseV1::writeRegister(std::uint32_t offset, std::uint32_t value) const {
  return RtWriteRegister(board_, 1, static_cast<int>(offset), value) ? ERR_NONE : ERR_SET_VALUE;
}

int MCUResetStm32BaseV1::selectFraming(std::uint32_t boot_mode) {
  return baudrate_ ? baudrate_->setBaudrate(boot_mode) : ERR_INTERNAL_ERROR;
}

int MCUResetStm32BaseV1::syncBootLoader() {
  const std::shared_ptr<IfMCUAccess> access = access_.lock();
  if (!access || !uart_) return ERR_INTERNAL_ERROR;
  korva::IfWaitClock& clock = korva::waitClock();
  clock.sleepMs(kBootLoaderSettleMs);
  access->clearReceiveBuffer(kSyncClearMs);
  const std::int64_t start = clock.nowNs();
  while (korva::elapsedMs(clock, start) < kSyncWindowMs) {
    if (uart_->writeByte(kSync) != 0) break;
    if (access->waitForAck(kSyncAckWaitMs) == 0) return ERR_NONE;
    clock.sleepMs(kSyncRetryPauseMs);
  }
  return ERR_INTERNAL_ERROR;
}

int MCUResetStm32CC2::resetDevice(std::uint32_t boot_mode) {
  korva_trace::McuResetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "mcu_access::MCUResetStm32CC2::resetDevice",
                                   boot_mode);
  if (refusesBootMode(trace, boot_mode)) return ERR_INTERNAL_ERROR;
  int rc = selectFraming(boot_mode);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  std::uint32_t value = 0;
  rc = readRegister(kCc2Control, value);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  value = boot_mode == kBootLoader ? value | kCc2BootSelect | kCc2Reset : (value & ~kCc2BootSelect) | kCc2Reset;
  rc = writeRegister(kCc2Control, value);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  korva::waitClock().sleepMs(kResetPulseMs);
  rc = writeRegister(kCc2Control, value & ~kCc2Reset);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  if (boot_mode == kApplication) return ERR_NONE;
  rc = syncBootLoader();
  return korva_mcu::stepFailed(trace, rc) ? rc : ERR_NONE;
}

int MCUResetStm32TimingV3::resetDevice(std::uint32_t boot_mode) {
  korva_trace::McuResetTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                   "mcu_access::MCUResetStm32TimingV3::resetDevice", boot_mode);
  if (refusesBootMode(trace, boot_mode)) return ERR_INTERNAL_ERROR;
  int rc = selectFraming(boot_mode);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  std::uint32_t owner = 0;
  rc = readRegister(kV3LineOwner, owner);
  if (rc == 0) rc = writeRegister(kV3LineOwner, owner | kV3HostLines);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  std::uint32_t control = 0;
  rc = readRegister(kV3Control, control);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  control = boot_mode == kBootLoader ? control | kV3BootSelect : control & ~kV3BootSelect;
  rc = writeRegister(kV3Control, control & ~kV3Run);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  korva::waitClock().sleepMs(kResetPulseMs);
  rc = writeRegister(kV3Control, control | kV3Run);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  if (boot_mode == kApplication) {
    // The board gets its lines back.
    rc = readRegister(kV3LineOwner, owner);
    if (rc == 0) rc = writeRegister(kV3LineOwner, owner & ~kV3HostLines);
    return korva_mcu::stepFailed(trace, rc) ? rc : ERR_NONE;
  }
  rc = syncBootLoader();
  return korva_mcu::stepFailed(trace, rc) ? rc : ERR_NONE;
}

int MCUUartAccessBase::writeByte(std::uint8_t byte) {
  return RtWriteRegister(board_, registers_.dataBar, static_cast<int>(registers_.data), byte) ? ERR_NONE
                                                                                              : ERR_SET_VALUE;
}

int MCUUartAccessBase::setBaudrate(std::uint32_t mode) {
  const std::uint32_t rate = mode == kApplication ? registers_.applicationRate : registers_.bootLoaderRate;
  return RtWriteRegister(board_, registers_.rateBar, static_cast<int>(registers_.rate), rate) ? ERR_NONE
                                                                                              : ERR_SET_VALUE;
}

int MCUUartAccessBase::readByte(std::uint8_t& byte, std::uint32_t waitMs, int& status) {
  korva::IfWaitClock& clock = korva::waitClock();
  const std::uint32_t pollMs = std::max(std::min(waitMs, 10u), waitMs / 10);
  const std::int64_t start = clock.nowNs();
  for (;;) {
    std::uint32_t value = 0;
    if (!RtReadRegisterChecked(board_, registers_.dataBar, static_cast<int>(registers_.data), value))
      return ERR_INTERNAL_ERROR;
    if (value & kUartBit8Flag) {
      status = kUartBit8;
    } else if (value & kUartNothing) {
      status = kUartEmpty;
    } else {
      status = (value & kUartErrorFlag) ? kUartByteError : kUartByte;
      byte = static_cast<std::uint8_t>(value & 0xFF);
      return ERR_NONE;
    }
    if (waitMs == 0) return ERR_NONE;
    if (korva::elapsedMs(clock, start) >= waitMs) return ERR_INTERNAL_ERROR;
    clock.sleepMs(pollMs);
  }
}

}  // namespace mcu_access
