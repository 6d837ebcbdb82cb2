// The connector block's EEPROM and LEDs through the SC18IM700 bridge.
#include "SC18IM700E2PRomAccess.h"

#include <algorithm>
#include <cstring>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "SC18IM700BaudRate.h"
#include "SharedHelpers.h"
#include "scoped_uart_access.h"
#include "signatures/SharedSignatures.h"

namespace xk27r {
namespace {

using korva_trace::NoArgumentsTrace;

constexpr std::uint8_t kStart = 'S', kStop = 'P', kWriteRegisters = 'W', kWriteGpio = 'O';
constexpr std::uint32_t kCommandPauseUs = 1000;
constexpr std::uint32_t kReadPauseUs = 50;
constexpr std::uint32_t kWriteCycleMs = 10;
// Two configuration bits per pin: 0xAA is the pair 10 four times over, one for each of GPIO0 to
// GPIO3.
constexpr std::uint8_t kPortConf1 = 0x02, kPushPullGpio0To3 = 0xAA;

std::uint8_t highByte(std::uint32_t address) { return static_cast<std::uint8_t>(address >> 8); }
std::uint8_t lowByte(std::uint32_t address) { return static_cast<std::uint8_t>(address); }

}  // namespace

// Constructor and destructor are defined here because the header only forward-declares
// ScopedUartAccess, and the unique_ptr member needs the complete type to delete it.
SC18IM700E2PRomAccess::SC18IM700E2PRomAccess() = default;
SC18IM700E2PRomAccess::~SC18IM700E2PRomAccess() = default;

// For offset 28 and count 20 the steps are 4, 8, 8: the first stops at the page end 32, the others
// are full steps up to 48. A count of 0 gives no steps. The sum is 32-bit, so callers check the
// range with rangeAllowed first.
std::vector<std::uint32_t> SC18IM700E2PRomAccess::stepsOf(std::uint32_t offset, std::uint32_t count) {
  std::vector<std::uint32_t> steps;
  for (std::uint32_t address = offset, end = offset + count; address < end;) {
    // An address on a border belongs to the page it starts (32 gives 64), so the step is never 0
    // and the loop advances.
    const std::uint32_t pageEnd = (address / kPageBytes + 1) * kPageBytes;
    const std::uint32_t step = std::min({kStepBytes, end - address, pageEnd - address});
    steps.push_back(step);
    address += step;
  }
  return steps;
}

bool SC18IM700E2PRomAccess::open(int board, std::uint32_t size) {
  NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "xk27r::E2PRomAccess_XK27R::init");
  size_ = size;
  if (bringBridgeTo115200(board) != 0) {
    KORVA_TRACE_LOG_TEXT(trace, LogDeveloperDebug, "no SC18IM700 bridge answers at 115200 baud");
    return false;
  }
  // Releases the earlier access before the next is constructed; assigning alone would build the
  // new one while the old still existed.
  uart_.reset();
  board_ = board;
  uart_ = std::make_unique<uart::ScopedUartAccess>(board);
  // The object is kept even when it did not open, which is why the transfers test both the pointer
  // and isOpen().
  return uart_->isOpen();
}

bool SC18IM700E2PRomAccess::rangeAllowed(std::uint32_t offset, std::uint32_t count) const {
  // Added in 64 bits so that a large offset cannot wrap: 0xFFFFFFFF plus 2 would otherwise become
  // 1 and pass.
  const std::uint64_t end = std::uint64_t{offset} + count;
  if (size_ != 0 && end > size_) return false;
  // Strictly below: a range ending at 0x3FFF passes and one ending at 0x4000 does not, whatever
  // size was given to open.
  return end < kAddressLimit;
}

// Sends the address as a write without data, then a repeated start for the read. For 8 bytes at
// 0x0123 the frame is 'S', 0xA0, 2, 0x01, 0x23, 'S', 0xA1, 8, 'P'. The answer is then collected
// one byte at a time.
int SC18IM700E2PRomAccess::readBlock(std::uint32_t address, std::uint32_t count, std::uint8_t* out) {
  const std::vector<std::uint8_t> frame{kStart,
                                        deviceAddress_,
                                        0x02,
                                        highByte(address),
                                        lowByte(address),
                                        kStart,
                                        static_cast<std::uint8_t>(deviceAddress_ | 1),
                                        static_cast<std::uint8_t>(count),
                                        kStop};
  if (int rc = uart_->writeBytes(frame, kReadPauseUs)) return rc;
  // Bytes land in the output as they arrive, so a failure midway leaves it partly filled; read()
  // repeats the pass or zeroes the buffer.
  for (std::uint32_t i = 0; i < count; ++i) {
    const auto [rc, value] = uart_->waitNotBusy();
    if (rc != 0) return rc;
    out[i] = static_cast<std::uint8_t>(value);
  }
  return 0;
}

int SC18IM700E2PRomAccess::writeBlock(const std::uint8_t* data, std::uint32_t count, std::uint32_t address) {
  // Start, address, length, the two address bytes, the data, stop.
  std::vector<std::uint8_t> frame(std::size_t{count} + 6);
  frame[0] = kStart;
  frame[1] = deviceAddress_;
  // The length counts the two address bytes as well: 8 data bytes give 10 here and a frame of 14.
  // It must fit one byte, which the 8-byte steps ensure.
  frame[2] = static_cast<std::uint8_t>(count + 2);
  frame[3] = highByte(address);
  frame[4] = lowByte(address);
  std::copy_n(data, count, frame.begin() + 5);
  frame.back() = kStop;
  return uart_->writeBytes(frame, kCommandPauseUs);
}

bool SC18IM700E2PRomAccess::read(std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count,
                                 std::uint32_t& bytesRead) {
  bytesRead = 0;
  // A refused call returns before the retry counter is reset, so the counter keeps its earlier
  // value. A count of 0 in range succeeds without traffic, even with a null buffer.
  if (!uart_ || !uart_->isOpen() || !rangeAllowed(offset, count) || (count != 0 && !buffer)) return false;
  retries_ = 0;
  const std::vector<std::uint32_t> steps = stepsOf(offset, count);
  // A failed step abandons the pass and the next starts again from the first step. After six
  // failed passes the retry counter stands at 6.
  for (int pass = 0; pass < kPasses; ++pass) {
    bool ok = true;
    std::uint32_t position = 0;
    for (std::uint32_t step : steps) {
      if (readBlock(offset + position, step, buffer + position) != 0) {
        ok = false;
        break;
      }
      position += step;
    }
    if (ok) {
      bytesRead = count;
      return true;
    }
    ++retries_;
  }
  if (count != 0) std::memset(buffer, 0, count);
  return false;
}

bool SC18IM700E2PRomAccess::write(const std::uint8_t* buffer, std::uint32_t offset, std::uint32_t count,
                                  std::uint32_t& bytesWritten) {
  bytesWritten = 0;
  if (!uart_ || !uart_->isOpen() || !rangeAllowed(offset, count) || (count != 0 && !buffer)) return false;
  retries_ = 0;
  const std::vector<std::uint32_t> steps = stepsOf(offset, count);
  for (int pass = 0; pass < kPasses; ++pass) {
    bool ok = true;
    std::uint32_t position = 0;
    for (std::uint32_t step : steps) {
      if (writeBlock(buffer + position, step, offset + position) != 0) {
        ok = false;
        break;
      }
      // The wait follows the last step too, so the EEPROM has finished its cycle when the caller's
      // next transfer begins.
      apiSleepMs(kWriteCycleMs);
      position += step;
    }
    if (ok) {
      bytesWritten = count;
      return true;
    }
    ++retries_;
  }
  return false;
}

bool SC18IM700E2PRomAccess::setLEDState(bool on) {
  NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__, "xk27r::E2PRomAccess_XK27R::setLEDState");
  if (!uart_ || !uart_->isOpen()) return false;
  // The pins are made outputs on each call before the levels are sent, so no earlier setup is
  // needed; if this fails, no levels are sent.
  if (uart_->writeBytes({kWriteRegisters, kPortConf1, kPushPullGpio0To3, kStop}, kCommandPauseUs) != 0) return false;
  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Set LED state  bool on = {},", on ? "true" : "false");
  // The low four bits carry one level per output, so all four switch together.
  return uart_->writeBytes({kWriteGpio, static_cast<std::uint8_t>(on ? 0x0F : 0x00), kStop}, kCommandPauseUs) == 0;
}

}  // namespace xk27r
