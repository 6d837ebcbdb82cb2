// The connector block's 1-Wire link over the SC18IM700 bridge.
#include "SC18IM700Connection.h"

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "DS2482Commands.h"
#include "TraceResultLog.h"
#include "scoped_uart_access.h"
#include "signatures/SharedSignatures.h"

namespace teds {
namespace {

// These are the ASCII command letters of the SC18IM700 protocol; a frame runs until the stop
// letter.
constexpr std::uint8_t kStart = 'S', kStop = 'P', kWriteRegisters = 'W', kWriteGpio = 'O';
constexpr std::uint8_t kI2CClockLow = 0x07, kI2CClockHigh = 0x08, kI2CClockTime = 0x05;
constexpr std::uint8_t kPortConf1 = 0x02, kGpioOutputs = 0xAA, kGpioValue = 0x0F;
constexpr int kPolls = 101;
constexpr std::uint32_t kFramePauseUs = 1000;
// What the DS2482-800 reads back for each selected channel.
constexpr std::uint8_t kSelectReadBack[] = {0xB8, 0xB1, 0xAA, 0xA3, 0x9C, 0x95, 0x8E, 0x87};

}  // namespace

// The address is in 8-bit write form with the low bit clear, so the read address is one higher.
// The UART may fail to open here without notice: send() and receive() test for it on each call.
SC18IM700Connection::SC18IM700Connection(int board, int channel)
    : uart_(std::make_shared<uart::ScopedUartAccess>(board)), address_(channel < 8 ? 0x30 : 0x32) {}

SC18IM700Connection::~SC18IM700Connection() = default;

// Example at address 0x30: count 2 with 0xE1, 0xF0 and withRead gives S 30 02 E1 F0 S 31 01 P. The
// second S without a P before it is a repeated start, so the pointer write and the read stay one
// bus transaction.
std::vector<std::uint8_t> SC18IM700Connection::makeI2CFrame(std::uint8_t count, std::uint8_t byte1, std::uint8_t byte2,
                                                            bool withRead) const {
  const auto readAddress = static_cast<std::uint8_t>(address_ + 1);
  std::vector<std::uint8_t> frame;
  switch (count) {
    case 0:
      // With count 0 the frame is a read already, so withRead and both bytes are ignored.
      return {kStart, readAddress, 0x01, kStop};
    case 1:
      frame = {kStart, address_, 0x01, byte1};
      break;
    case 2:
      frame = {kStart, address_, 0x02, byte1, byte2};
      break;
    default:
      return {};
  }
  if (withRead) frame.insert(frame.end(), {kStart, readAddress, 0x01});
  frame.push_back(kStop);
  return frame;
}

// The result tells about the UART write alone; whether the DS2482 took the command shows only in a
// later read-back or status poll.
int SC18IM700Connection::send(const std::vector<std::uint8_t>& frame) {
  if (!uart_->isOpen()) return ERR_INTERNAL_ERROR;
  return uart_->writeBytes(frame, kFramePauseUs);
}

int SC18IM700Connection::receive(std::uint8_t& byte) {
  if (!uart_->isOpen()) return ERR_INTERNAL_ERROR;
  const auto [rc, value] = uart_->waitNotBusy();
  // The byte is changed on success only, so callers must test the result before using it.
  if (rc == 0) byte = static_cast<std::uint8_t>(value);
  return rc;
}

// The poll frames read at the current pointer and do not set it, so the pointer must already rest
// on the status register, as it does after a 1-Wire reset or a Write Byte command.
int SC18IM700Connection::pollWhileBusy() {
  // Starting as busy makes the loop poll at least once.
  std::uint8_t status = ds2482::kBusy;
  for (int poll = 0; poll < kPolls && (status & ds2482::kBusy); ++poll) {
    if (send(makeI2CFrame(0, 0, 0, false)) != 0 || receive(status) != 0) return ERR_SET_VALUE;
  }
  return (status & ds2482::kBusy) ? ERR_SET_VALUE : 0;
}

int SC18IM700Connection::resetBus() {
  if (send(makeI2CFrame(1, ds2482::kOneWireReset, 0, false)) != 0) return ERROR_TEDS_NOT_FOUND;
  // No pointer write is needed here, since the reset command itself leaves the DS2482 pointer on
  // the status register.
  return pollWhileBusy();
}

int SC18IM700Connection::checkLine() { return pollWhileBusy(); }

int SC18IM700Connection::readByte(std::uint8_t& value) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "teds::SC18IM700Connection::readByte");
  if (int rc = send(makeI2CFrame(1, ds2482::kReadByte, 0, false))) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "UART write error WIRE_READ_BYTE");
    return rc;
  }
  // 0xE1 is both the Set Read Pointer command and the code of the read-data register, so the frame
  // carries it twice. The pointer then stays on that register until another command moves it, such
  // as the reset that ends readROMCode().
  if (int rc = send(makeI2CFrame(2, ds2482::kSetReadPointer, ds2482::kReadDataRegister, true))) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "UART write error SET_READ_POINTER");
    return rc;
  }
  if (int rc = receive(value)) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "UART read error");
    return rc;
  }
  return 0;
}

// Success means the frame was sent, not that the byte has left on the 1-Wire line; a caller that
// reads next calls checkLine() first, as readROMCode() does.
int SC18IM700Connection::writeByte(std::uint8_t value) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "teds::SC18IM700Connection::writeByte");
  if (send(makeI2CFrame(2, ds2482::kWriteByte, value, false)) != 0) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "UART write error uint32 data = 0x{:08X},", value);
    return ERROR_TEDS_COMMUNICATION;
  }
  return 0;
}

int SC18IM700Connection::readBit(std::uint8_t&) { return ERROR_TEDS_COMMUNICATION; }
int SC18IM700Connection::writeBit(std::uint8_t) { return ERROR_TEDS_COMMUNICATION; }
int SC18IM700Connection::triplet(std::uint8_t, std::uint8_t&) { return ERROR_TEDS_COMMUNICATION; }

int SC18IM700Connection::writeConfig(std::uint8_t config) {
  if (int rc = send(makeI2CFrame(2, ds2482::kWriteConfig, config, true))) return rc;
  std::uint8_t answer = 0;
  if (int rc = receive(answer)) return rc;
  // The DS2482 reads back the low nibble of what it took.
  if (answer != (config & 0x0F)) return ERROR_TEDS_COMMUNICATION;
  if (int rc = send({kWriteRegisters, kI2CClockLow, kI2CClockTime, kStop})) return rc;
  return send({kWriteRegisters, kI2CClockHigh, kI2CClockTime, kStop});
}

// The pointer is set explicitly, so this works after any earlier command and leaves the pointer
// ready for pollWhileBusy(). One sample is taken, and its bits describe the last 1-Wire reset.
int SC18IM700Connection::detect1WNodeDevice() {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "teds::SC18IM700Connection::detect1WNodeDevice");
  if (send(makeI2CFrame(2, ds2482::kSetReadPointer, ds2482::kStatusRegister, true)) != 0) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "TEDS communication error (write)");
    return 0;
  }
  std::uint8_t status = 0;
  if (receive(status) != 0) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "TEDS communication error (read)");
    return 0;
  }
  if (status & ds2482::kShort) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Short detected");
    return 3;
  }
  if (status & ds2482::kPresence) {
    KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Device detected");
    return 2;
  }
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "No device detected");
  return 1;
}

// The channel must lie in the same group of eight as the one given to the constructor, because the
// DS2482 address was fixed there: channel 11 is port 3 of the bridge at 0x32.
int SC18IM700Connection::selectChannel(int channel) {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "teds::SC18IM700Connection::selectChannel");
  const unsigned port = static_cast<unsigned>(channel) % 8;
  // The high nibble is the complement of the port number, as the DS2482-800 requires: port 3 gives
  // 0xC3, port 0 gives 0xF0.
  const auto code = static_cast<std::uint8_t>(port | (~port << 4));
  if (uart_->isOpen()) uart_->waitBusy();  // drops what the block sent before
  if (send(makeI2CFrame(2, ds2482::kChannelSelect, code, true)) != 0) return ERROR_TEDS_NOT_FOUND;
  std::uint8_t answer = 0;
  if (int rc = receive(answer)) return rc;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Select channel response uint32 result.data_byte = 0x{:08X},", answer);
  // The read-back differs from the code that was sent (0xC3 is answered by 0xA3), so it is
  // compared with the table and not with code.
  if (answer != kSelectReadBack[port]) return ERR_AI_CHANNEL_NOT_VALID;
  // The pins are configured before their value is written, and neither happens unless the channel
  // was confirmed.
  if (send({kWriteRegisters, kPortConf1, kGpioOutputs, kStop}) != 0) return ERROR_TEDS_COMMUNICATION;
  return send({kWriteGpio, kGpioValue, kStop});
}

}  // namespace teds
