// The DS2431 and DS2433 function layer: Write, Read and Copy Scratchpad
// behind a target address and the E/S register, and Read Memory. The
// DS2431 guards the scratchpad read with an inverted CRC-16 and protects
// pages through its register page; the DS2433 marks an interrupted
// scratchpad write and copies only what was written.
#include <algorithm>

#include "ApiReturnCode.h"
#include "sim_chips/OneWireSlaves.h"
#include "uni/crc.h"

namespace korva_api_sim::onewire {

namespace {
// 0x55 and 0xF0 are also ROM commands. They do not collide, because BaseDevice passes bytes on to
// this layer only while the slave is selected.
enum Command : std::uint8_t {
  kWriteScratchpad = 0x0F,
  kReadScratchpad = 0xAA,
  kCopyScratchpad = 0x55,
  kReadMemory = 0xF0
};
}  // namespace

// Copies what fits and returns that count: with an area of 128, 16 bytes at offset 120 are cut to
// 8.
std::size_t ScratchpadEeprom::loadArea(const std::uint8_t* data, std::size_t length, std::size_t offset,
                                       std::size_t area) {
  area = std::min(area, memory_.size());
  if (offset >= area || !data) return 0;  // also no size - offset below zero
  const std::size_t count = std::min(area - offset, length);
  std::copy_n(data, count, memory_.begin() + static_cast<std::ptrdiff_t>(offset));
  return count;
}

// The target address, E/S register and scratchpad survive the pulse, because writing, checking and
// copying the scratchpad are separate commands with a reset between them.
bool ScratchpadEeprom::resetPulse() {
  phase_ = kCommand;
  index_ = -1;
  authorized_ = false;
  crc_ = 0;
  return BaseDevice::resetPulse();
}

void ScratchpadEeprom::advanceCrc(std::uint8_t byte) { crc_ = uni::crc16UpdateByte(crc_, byte); }

std::uint8_t ScratchpadEeprom::complementedCrc(bool high) const {
  // For a CRC of 0x1234 the low byte sent is 0xCB and the high byte 0xED.
  return static_cast<std::uint8_t>(~(high ? crc_ >> 8 : crc_));
}

// Each phase consumes one byte and names the next phase. A byte that no phase accepts returns the
// layer to kCommand and fails, upon which BaseDevice expects a ROM command again.
std::uint32_t ScratchpadEeprom::writeFunctionByte(std::uint8_t byte) {
  const std::uint8_t ta1 = static_cast<std::uint8_t>(targetAddress_);
  const std::uint8_t ta2 = static_cast<std::uint8_t>(targetAddress_ >> 8);
  switch (phase_) {
    case kCommand:
      // The CRC covers the command byte as well, so it must be added before the address bytes.
      advanceCrc(byte);
      switch (byte) {
        case kWriteScratchpad:
          writeScratchpadBegins();
          phase_ = kWriteScratchpadTa1;
          return ApiSuccess;
        case kReadScratchpad:
          phase_ = kReadScratchpadTa1;
          return ApiSuccess;
        case kCopyScratchpad:
          phase_ = kCopyTa1;
          return ApiSuccess;
        case kReadMemory:
          phase_ = kReadMemoryTa1;
          return ApiSuccess;
        default:
          break;
      }
      break;
    case kReadMemoryTa1:
    case kWriteScratchpadTa1:
      targetAddress_ = static_cast<std::uint16_t>((targetAddress_ & 0xFF00) | byte);
      // Must precede the next line, which changes the phase tested here.
      if (phase_ == kWriteScratchpadTa1) advanceCrc(byte);
      phase_ = phase_ == kReadMemoryTa1 ? kReadMemoryTa2 : kWriteScratchpadTa2;
      return ApiSuccess;
    case kReadMemoryTa2:
      targetAddress_ = static_cast<std::uint16_t>((targetAddress_ & 0x00FF) | byte << 8);
      // After a reset pulse index_ is -1. An address beyond the memory leaves it so, and the first
      // read then gives 0xFF.
      if (targetAddress_ < memory_.size()) index_ = targetAddress_;
      phase_ = kReadMemoryData;
      return ApiSuccess;
    case kWriteScratchpadTa2:
      targetAddress_ = static_cast<std::uint16_t>((targetAddress_ & 0x00FF) | byte << 8);
      advanceCrc(byte);
      // Sets the ending offset in E/S, from which the data phase takes its first position.
      targetAddressWritten();
      phase_ = kWriteScratchpadData;
      return ApiSuccess;
    case kWriteScratchpadData: {
      // The low bits of E/S are the write position. With a mask of 0x07 and a target offset of 5,
      // three bytes land at 5, 6 and 7; the third keeps the offset at 7 and opens the CRC phase,
      // where another written byte is refused.
      const std::uint8_t offset = es_ & offsetMask();
      scratchpad_[offset] = byte;
      advanceCrc(byte);
      if (offset == offsetMask()) {
        scratchpadFilled();
        phase_ = kCrcLow;
      } else {
        es_ = static_cast<std::uint8_t>((es_ & ~offsetMask()) | (offset + 1));
      }
      return ApiSuccess;
    }
    case kCopyTa1:
      // A mismatch is not reported at once. The remaining bytes are still taken, and the failure
      // shows only in later reads, which give 0xFF instead of 0xAA.
      authorized_ = byte == ta1;
      phase_ = kCopyTa2;
      return ApiSuccess;
    case kCopyTa2:
      authorized_ = authorized_ && byte == ta2;
      phase_ = kCopyEs;
      return ApiSuccess;
    case kCopyEs:
      authorized_ = authorized_ && byte == es_;
      // The short circuit keeps copyScratchpad from running unless all three bytes matched.
      phase_ = authorized_ && copyScratchpad() ? kCopied : kDone;
      return ApiSuccess;
    default:
      break;
  }
  phase_ = kCommand;
  return ApiFailed;
}

std::uint32_t ScratchpadEeprom::readFunctionByte(std::uint8_t* byte) {
  std::uint8_t value = 0;
  const bool withCrc = scratchpadReadHasCrc();
  switch (phase_) {
    case kReadMemoryData:
      if (index_ >= 0 && static_cast<std::size_t>(index_) < memory_.size()) {
        value = memory_[static_cast<std::size_t>(index_++)];
      } else {
        // Reading past the end gives 0xFF and ends the command.
        value = 0xFF;
        phase_ = kDone;
      }
      break;
    case kReadScratchpadTa1:
    case kReadScratchpadTa2:
    case kReadScratchpadEs:
      value = phase_ == kReadScratchpadTa1   ? static_cast<std::uint8_t>(targetAddress_)
              : phase_ == kReadScratchpadTa2 ? static_cast<std::uint8_t>(targetAddress_ >> 8)
                                             : es_;
      if (withCrc) advanceCrc(value);
      // The data starts at the target's offset within the scratchpad, not at its beginning.
      if (phase_ == kReadScratchpadEs) index_ = targetAddress_ & offsetMask();
      phase_ = phase_ == kReadScratchpadTa1   ? kReadScratchpadTa2
               : phase_ == kReadScratchpadTa2 ? kReadScratchpadEs
                                              : kReadScratchpadData;
      break;
    case kReadScratchpadData: {
      const auto index = static_cast<std::size_t>(index_) & offsetMask();
      value = scratchpad_[index];
      if (withCrc) advanceCrc(value);
      // The chip decides from the position just read whether data, a CRC or nothing more follows.
      phase_ = afterScratchpadRead(index);
      index_ = static_cast<std::int32_t>((index + 1) & offsetMask());
      break;
    }
    case kCrcLow:
      value = complementedCrc(false);
      phase_ = kCrcHigh;
      break;
    case kCrcHigh:
      value = complementedCrc(true);
      phase_ = kDone;
      break;
    case kDone:
      value = 0xFF;
      break;
    case kCopied:
      value = 0xAA;
      break;
    default:
      // The caller's byte is left as it was.
      return ApiSuccess;  // a phase that delivers nothing
  }
  if (byte) *byte = value;
  return ApiSuccess;
}

}  // namespace korva_api_sim::onewire

namespace korva_api_sim::ds2431 {

std::size_t Device::loadMemory(const std::uint8_t* data, std::size_t length, std::size_t offset) {
  // The limit of 128 keeps a loaded image out of the register page, which begins at 0x80.
  return loadArea(data, length, offset, 128);
}

void Device::targetAddressWritten() {
  // The ending offset starts at the target's offset; PF set, AA cleared.
  es_ = static_cast<std::uint8_t>((es_ & 0x58) | (targetAddress_ & 0x07) | kPF);
}

void Device::scratchpadFilled() {
  // PF is cleared only if the write began at offset 0 and so filled all eight bytes. A write from
  // offset 3 to the end leaves it set, and copyScratchpad then refuses.
  if ((targetAddress_ & 0x07) == 0) es_ &= static_cast<std::uint8_t>(~kPF);
}

onewire::ScratchpadEeprom::Phase Device::afterScratchpadRead(std::size_t index) const {
  // The CRC follows the byte at the ending offset, so a full write from offset 0 is read back as
  // eight bytes and then the CRC.
  return index == (es_ & 0x07u) ? kCrcLow : kReadScratchpadData;
}

bool Device::copyScratchpad() {
  const std::uint16_t ta = targetAddress();
  if (ta >= memory_.size() || (es_ & kPF)) return false;
  const bool protectionOn = memory_[0x84] == 0x55 || memory_[0x84] == 0xAA;
  // Each 32-byte page has its own protection byte: target 0x45 is in page 2 and looks at 0x82. A
  // target of 0x80 looks at 0x84 itself, so 0x55 there blocks the register page while 0xAA does
  // not.
  if (protectionOn && memory_[0x80 + ta / 32] == 0x55) return false;
  es_ |= kAA;
  // The count is cut where the memory ends.
  const std::size_t count = std::min<std::size_t>(8, memory_.size() - ta);
  std::copy_n(scratchpad_.begin(), count, memory_.begin() + ta);
  return true;
}

}  // namespace korva_api_sim::ds2431

namespace korva_api_sim::ds2433 {

std::size_t Device::loadMemory(const std::uint8_t* data, std::size_t length, std::size_t offset) {
  return loadArea(data, length, offset, 512);
}

bool Device::resetPulse() {
  // Must come before the base call, which overwrites the phase that shows the write was
  // interrupted.
  if (phase_ == kWriteScratchpadData) es_ |= kPF;
  return ScratchpadEeprom::resetPulse();
}

void Device::targetAddressWritten() { es_ = static_cast<std::uint8_t>((es_ & ~0x1F) | (targetAddress_ & 0x1F)); }

onewire::ScratchpadEeprom::Phase Device::afterScratchpadRead(std::size_t index) const {
  // Data runs to the end of the scratchpad whatever the ending offset, and is followed by 0xFF
  // instead of a CRC.
  return index == 31 ? kDone : kReadScratchpadData;
}

bool Device::copyScratchpad() {
  const std::uint16_t ta = targetAddress();
  if (ta >= memory_.size()) return false;
  es_ |= kAA;
  const std::size_t from = ta & 0x1F;
  // After an interrupted write the offset already points one past the last byte, so it serves as
  // an exclusive end. Three bytes written to target 0x0004 leave it at 7, and positions 4 to 6 are
  // copied to 0x0004 to 0x0006. A full write leaves it at 31, hence the fixed 32.
  const std::size_t end = (es_ & kPF) ? (es_ & 0x1Fu) : 32;
  for (std::size_t i = from; i < end && ta + (i - from) < memory_.size(); ++i)
    memory_[ta + (i - from)] = scratchpad_[i];
  return true;
}

}  // namespace korva_api_sim::ds2433
