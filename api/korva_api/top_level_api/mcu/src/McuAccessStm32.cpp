// The STM32 boot-loader protocol over the board's UART.
#include <algorithm>
#include <stdexcept>

#include "McuAccess.h"
#include "McuReporting.h"
#include "WaitClock.h"
#include "signatures/ClockingSignatures.h"
#include "signatures/SharedSignatures.h"

namespace mcu_access {
namespace {

constexpr std::uint32_t kCommandWaitMs = 500;
constexpr std::uint32_t kMassEraseWaitMs = 60000;
constexpr std::uint32_t kReadClearMs = 1000;
constexpr std::uint32_t kReceiveMsPerByte = 50;
constexpr std::size_t kMaxBlock = 256;
constexpr int kWriteBlockAttempts = 5;

constexpr std::uint8_t kOpcodes[] = {0x11, 0x31, 0x44};  // Read Memory, Write Memory, Extended Erase

}  // namespace

// The board is reached only through the reset and UART objects made for it.
MCUAccessStm32::MCUAccessStm32(int /*board*/, std::shared_ptr<IfMCUReset> reset, std::shared_ptr<IfMCUUartAccess> uart,
                               std::shared_ptr<IfMCUSetBaudrate> baudrate)
    : reset_(std::move(reset)), uart_(std::move(uart)), baudrate_(std::move(baudrate)) {
  if (!uart_ || !baudrate_ || baudrate_->setBaudrate(kApplication) != 0)
    throw std::runtime_error("Unable to configure communication");
}

int MCUAccessStm32::resetDevice(std::uint32_t boot_mode) {
  korva_trace::McuResetTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "mcu_access::MCUAccessStm32::resetDevice",
                                   boot_mode);
  if (!reset_) return ERR_INTERNAL_ERROR;
  try {
    return reset_->resetDevice(boot_mode);
  } catch (const std::exception&) {
    return ERR_INTERNAL_ERROR;
  }
}

int MCUAccessStm32::waitForAck(std::uint32_t timeoutMs) {
  korva::IfWaitClock& clock = korva::waitClock();
  const std::uint32_t perRead = std::max(std::min(timeoutMs, 10u), timeoutMs / 10);
  const std::int64_t start = clock.nowNs();
  while (korva::elapsedMs(clock, start) < timeoutMs) {
    std::uint8_t byte = 0;
    int status = 0;
    const int rc = uart_->readByte(byte, perRead, status);
    if (rc != 0) {
      if (status != kUartEmpty) return ERR_INTERNAL_ERROR;
      continue;
    }
    if (status != kUartByte) continue;
    if (byte == kAck) return ERR_NONE;
    // A refusal is final: waiting on would only run into the time-out.
    if (byte == kNack) return ERR_INTERNAL_ERROR;
  }
  return ERR_INTERNAL_ERROR;
}

int MCUAccessStm32::clearReceiveBuffer(std::uint32_t timeoutMs) {
  korva::IfWaitClock& clock = korva::waitClock();
  const std::int64_t start = clock.nowNs();
  while (korva::elapsedMs(clock, start) < timeoutMs) {
    std::uint8_t byte = 0;
    int status = 0;
    if (uart_->readByte(byte, 0, status) != 0) return ERR_INTERNAL_ERROR;
    if (status == kUartEmpty) return ERR_NONE;
  }
  return ERR_INTERNAL_ERROR;
}

int MCUAccessStm32::receiveData(std::size_t count, std::vector<std::uint8_t>& data) {
  korva::IfWaitClock& clock = korva::waitClock();
  data.clear();
  data.reserve(count);
  const std::int64_t start = clock.nowNs();
  const auto limitMs = static_cast<std::int64_t>(count * kReceiveMsPerByte);
  while (data.size() < count && korva::elapsedMs(clock, start) < limitMs) {
    std::uint8_t byte = 0;
    int status = 0;
    if (uart_->readByte(byte, 0, status) != 0) break;
    if (status == kUartByte) data.push_back(byte);
    clock.yield();
  }
  return data.size() == count ? ERR_NONE : ERR_GET_VALUE;
}

int MCUAccessStm32::sendCommand(std::uint32_t command) {
  korva_trace::McuSendCommandTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                         "mcu_access::MCUAccessStm32::sendCommand", command);
  if (command >= std::size(kOpcodes)) return ERR_INTERNAL_ERROR;
  const std::uint8_t opcode = kOpcodes[command];
  int rc = uart_->writeByte(opcode);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  rc = uart_->writeByte(static_cast<std::uint8_t>(opcode ^ 0xFF));
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  rc = waitForAck(kCommandWaitMs);
  korva_mcu::stepFailed(trace, rc);
  return rc;
}

int MCUAccessStm32::sendAddress(std::uint32_t address) {
  korva_trace::McuSendAddressTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                         "mcu_access::MCUAccessStm32::sendAddress", address);
  std::uint8_t checksum = 0;
  for (int shift = 24; shift >= 0; shift -= 8) {
    const auto byte = static_cast<std::uint8_t>(address >> shift);
    checksum ^= byte;
    const int rc = uart_->writeByte(byte);
    if (korva_mcu::stepFailed(trace, rc)) return rc;
  }
  const int rc = uart_->writeByte(checksum);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  return waitForAck(kCommandWaitMs);
}

int MCUAccessStm32::readData(std::uint32_t start_address, std::size_t data_len, std::vector<std::uint8_t>& data) {
  korva_trace::McuReadDataTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "mcu_access::MCUAccessStm32::readData",
                                      start_address, data_len);
  // Checked before any traffic: a refused length after the address would
  // leave the boot loader waiting for it.
  if (data_len < 1 || data_len > kMaxBlock) {
    korva_mcu::stepFailed(trace, ERR_INTERNAL_ERROR);
    return ERR_INTERNAL_ERROR;
  }
  clearReceiveBuffer(kReadClearMs);
  int rc = sendCommand(0);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  rc = sendAddress(start_address);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  const auto count = static_cast<std::uint8_t>(data_len - 1);
  rc = uart_->writeByte(count);
  if (rc <= 0) rc = uart_->writeByte(static_cast<std::uint8_t>(count ^ 0xFF));
  if (rc <= 0) rc = waitForAck(kCommandWaitMs);
  if (rc <= 0) rc = receiveData(data_len, data);
  korva_mcu::stepFailed(trace, rc);
  return rc;
}

int MCUAccessStm32::writeDataBlock(std::uint32_t start_address, const std::vector<std::uint8_t>& data) {
  korva_trace::McuWriteDataBlockTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                            "mcu_access::MCUAccessStm32::writeDataBlock", start_address, data.size());
  if (data.empty() || data.size() > kMaxBlock) return ERR_INTERNAL_ERROR;
  const auto count = static_cast<std::uint8_t>(data.size() - 1);
  for (int attempt = 0; attempt < kWriteBlockAttempts; ++attempt) {
    if (korva_mcu::stepFailed(trace, sendCommand(1))) continue;
    if (korva_mcu::stepFailed(trace, sendAddress(start_address))) continue;
    int rc = uart_->writeByte(count);
    std::uint8_t checksum = count;
    for (std::size_t i = 0; i < data.size() && rc == 0; ++i) {
      checksum ^= data[i];
      rc = uart_->writeByte(data[i]);
    }
    if (rc == 0) rc = uart_->writeByte(checksum);
    if (rc == 0) rc = waitForAck(kCommandWaitMs);
    if (rc == 0) return ERR_NONE;
    korva_mcu::stepFailed(trace, rc);
  }
  return ERR_INTERNAL_ERROR;
}

int MCUAccessStm32::writeData(std::uint32_t start_address, std::vector<std::uint8_t> data) {
  korva_trace::McuWriteDataTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "mcu_access::MCUAccessStm32::writeData",
                                       start_address);
  if (data.empty()) return ERR_NONE;
  // The bytes go out as asked: a short value sits among the controller's
  // other settings, and a padded write would overwrite its neighbours.
  for (std::size_t offset = 0; offset < data.size(); offset += kMaxBlock) {
    const std::size_t length = std::min(kMaxBlock, data.size() - offset);
    const std::vector<std::uint8_t> block(data.begin() + static_cast<std::ptrdiff_t>(offset),
                                          data.begin() + static_cast<std::ptrdiff_t>(offset + length));
    const int rc = writeDataBlock(start_address + static_cast<std::uint32_t>(offset), block);
    if (korva_mcu::stepFailed(trace, rc)) return rc;
  }
  return ERR_NONE;
}

int MCUAccessStm32::eraseFlash() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "mcu_access::MCUAccessStm32::eraseFlash");
  int rc = sendCommand(2);
  if (korva_mcu::stepFailed(trace, rc)) return rc;
  // Global mass erase 0xFFFF and its checksum.
  for (std::uint8_t byte : {std::uint8_t{0xFF}, std::uint8_t{0xFF}, std::uint8_t{0x00}}) {
    rc = uart_->writeByte(byte);
    if (korva_mcu::stepFailed(trace, rc)) return rc;
  }
  return waitForAck(kMassEraseWaitMs);
}

}  // namespace mcu_access
