// The DS2430A function layer: scratchpad, EEPROM through the scratchpad,
// the application register that Copy and Lock fixes for good, and the
// status register that tells whether it is locked. No CRC.
#include <algorithm>

#include "ApiReturnCode.h"
#include "sim_chips/OneWireSlaves.h"

namespace korva_api_sim::ds2430a {

namespace {
enum Command : std::uint8_t {
  kWriteScratchpad = 0x0F,
  kReadScratchpad = 0xAA,
  kReadMemory = 0xF0,
  kCopyScratchpad = 0x55,
  kWriteApplicationRegister = 0x99,
  kReadApplicationRegister = 0xC3,
  kCopyAndLock = 0x5A,
  kReadStatusRegister = 0x66,
};
// The byte that must follow a copy command before anything is copied.
constexpr std::uint8_t kCopyKey = 0xA5;

// Copies what fits and returns the count: for a target of 8 bytes, offset 6 and length 5 copy two
// bytes.
template <std::size_t N>
std::size_t load(std::array<std::uint8_t, N>& target, const std::uint8_t* data, std::size_t length,
                 std::size_t offset) {
  if (offset >= N || !data) return 0;  // also no size - offset below zero
  const std::size_t count = std::min(N - offset, length);
  std::copy_n(data, count, target.begin() + static_cast<std::ptrdiff_t>(offset));
  return count;
}
}  // namespace

// Both scratchpads keep their contents, and they must: the data phases take every written byte as
// data, so a reset is needed before the copy command can be sent.
bool Device::resetPulse() {
  phase_ = kCommand;
  index_ = 0;
  return BaseDevice::resetPulse();
}

std::size_t Device::loadMemory(const std::uint8_t* data, std::size_t length, std::size_t offset) {
  return load(eeprom_, data, length, offset);
}

std::size_t Device::loadApplicationRegister(const std::uint8_t* data, std::size_t length, std::size_t offset) {
  return load(applicationRegister_, data, length, offset);
}

// Clears the two low bits, so 0xFF becomes 0xFC. No code here sets them again.
void Device::lockApplicationRegister() { status_ &= 0xFC; }

std::uint32_t Device::writeFunctionByte(std::uint8_t byte) {
  switch (phase_) {
    case kCommand:
      switch (byte) {
        case kWriteScratchpad:
          phase_ = kWriteScratchpadAddress;
          return ApiSuccess;
        case kReadScratchpad:
          phase_ = kReadScratchpadAddress;
          return ApiSuccess;
        case kReadMemory:
          // Memory is read by way of the scratchpad, so this command overwrites bytes written
          // there but not yet copied.
          scratchpad_ = eeprom_;
          phase_ = kReadScratchpadAddress;
          return ApiSuccess;
        case kCopyScratchpad:
          phase_ = kCopyScratchpadKey;
          return ApiSuccess;
        case kWriteApplicationRegister:
          phase_ = kWriteApplicationAddress;
          return ApiSuccess;
        case kReadApplicationRegister:
          // While unlocked, the read delivers the scratchpad as last written. Once locked, it is
          // refreshed from the register first.
          if (locked()) applicationScratchpad_ = applicationRegister_;
          phase_ = kReadApplicationAddress;
          return ApiSuccess;
        case kCopyAndLock:
          // When locked, the command is still accepted but the key after it is refused, so this
          // path cannot change the register again.
          phase_ = locked() ? kSilent : kCopyAndLockKey;
          return ApiSuccess;
        case kReadStatusRegister:
          phase_ = kReadStatusKey;
          return ApiSuccess;
        default:
          break;
      }
      break;
    case kWriteScratchpadAddress:
    case kReadScratchpadAddress:
      // Higher address bits are ignored: 0x25 selects byte 5.
      index_ = byte & 0x1F;
      phase_ = phase_ == kWriteScratchpadAddress ? kWriteScratchpadData : kReadScratchpadData;
      return ApiSuccess;
    case kWriteScratchpadData:
      scratchpad_[index_] = byte;
      // After byte 31 comes byte 0, so a long write overwrites its own start.
      index_ = (index_ + 1) & 0x1F;
      return ApiSuccess;
    case kCopyScratchpadKey:
      // The whole scratchpad is copied, including bytes that this write did not touch. A wrong key
      // copies nothing but is still answered with success.
      if (byte == kCopyKey) eeprom_ = scratchpad_;
      phase_ = kSilent;
      return ApiSuccess;
    case kWriteApplicationAddress:
    case kReadApplicationAddress:
      index_ = byte & 0x07;
      phase_ = phase_ == kWriteApplicationAddress ? kWriteApplicationData : kReadApplicationData;
      return ApiSuccess;
    case kWriteApplicationData:
      applicationScratchpad_[index_] = byte;
      index_ = (index_ + 1) & 0x07;
      return ApiSuccess;
    case kCopyAndLockKey:
      if (byte == kCopyKey) {
        lockApplicationRegister();
        applicationRegister_ = applicationScratchpad_;
      }
      phase_ = kSilent;
      return ApiSuccess;
    case kReadStatusKey:
      // Any other byte than 0 makes the following reads give 0xFF instead of the status.
      phase_ = byte == 0x00 ? kReadStatusData : kDone;
      return ApiSuccess;
    default:
      break;
  }
  // Unknown commands and writes in a read or silent phase end here, and the next byte is taken as
  // a command.
  phase_ = kCommand;
  return ApiFailed;
}

std::uint32_t Device::readFunctionByte(std::uint8_t* byte) {
  std::uint8_t value = 0;
  switch (phase_) {
    case kReadScratchpadData:
      value = scratchpad_[index_];
      index_ = (index_ + 1) & 0x1F;
      break;
    case kReadApplicationData:
      value = applicationScratchpad_[index_];
      index_ = (index_ + 1) & 0x07;
      break;
    case kReadStatusData:
      value = status_;
      // The status is delivered once, and further reads give 0xFF.
      phase_ = kDone;
      break;
    case kDone:
      value = 0xFF;
      break;
    default:
      return ApiSuccess;  // a phase that delivers nothing
  }
  if (byte) *byte = value;
  return ApiSuccess;
}

}  // namespace korva_api_sim::ds2430a
