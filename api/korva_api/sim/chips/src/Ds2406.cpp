// The DS2406 function layer: Read Memory, Read Status and Write Status
// with the inverted CRC-16 after the data, and Channel Access up to the
// channel info byte.
#include <string>

#include "ApiReturnCode.h"
#include "sim_chips/OneWireSlaves.h"
#include "uni/crc.h"
#include "xpugi/text.h"

namespace korva_api_sim::ds2406 {

namespace {
enum Command : std::uint8_t { kReadMemory = 0xF0, kReadStatus = 0xAA, kWriteStatus = 0x55, kChannelAccess = 0xF5 };
}  // namespace

// Starts the function layer over. An index_ of -1 means that no position has been chosen yet.
bool Device::resetPulse() {
  phase_ = kCommand;
  index_ = -1;
  crc_ = 0;
  return BaseDevice::resetPulse();
}

// The CRC goes out inverted, low byte first by the order of the phases: a crc_ of 0x1234 is sent
// as 0xCB and then 0xED.
std::uint8_t Device::crcByte(bool high) const { return static_cast<std::uint8_t>(~(high ? crc_ >> 8 : crc_)); }

std::uint32_t Device::writeFunctionByte(std::uint8_t byte) {
  // Covers the command and both address bytes; readFunctionByte adds the data bytes it delivers.
  const auto withCrc = [&] { crc_ = uni::crc16UpdateByte(crc_, byte); };
  // The target address counts when it lies inside the memory.
  const auto setIndexBelow = [&](std::uint16_t size) {
    // After a reset, an address outside the memory leaves index_ at -1, and the first read then
    // delivers the CRC instead of data.
    if (targetAddress_ < size) index_ = targetAddress_;
  };
  switch (phase_) {
    case kCommand:
      withCrc();
      switch (byte) {
        case kReadMemory:
          phase_ = kReadMemoryTa1;
          return ApiSuccess;
        case kReadStatus:
          phase_ = kReadStatusTa1;
          return ApiSuccess;
        case kWriteStatus:
          phase_ = kWriteStatusTa1;
          return ApiSuccess;
        case kChannelAccess:
          phase_ = kChannelControl1;
          return ApiSuccess;
        default:
          break;
      }
      break;
    case kReadMemoryTa1:
    case kReadStatusTa1:
    case kWriteStatusTa1:
      targetAddress_ = byte;
      withCrc();
      // The three commands share the address steps, and phase_ still tells them apart here because
      // it is read before it is assigned.
      phase_ = phase_ == kReadMemoryTa1 ? kReadMemoryTa2 : phase_ == kReadStatusTa1 ? kReadStatusTa2 : kWriteStatusTa2;
      return ApiSuccess;
    case kReadMemoryTa2:
      // The low byte came first: 0x34 and then 0x01 make 0x0134.
      targetAddress_ = static_cast<std::uint16_t>(targetAddress_ & 0xFF) | static_cast<std::uint16_t>(byte << 8);
      withCrc();
      setIndexBelow(memory_.size());
      phase_ = kReadMemoryData;
      return ApiSuccess;
    case kReadStatusTa2:
    case kWriteStatusTa2:
      targetAddress_ = static_cast<std::uint16_t>(targetAddress_ & 0xFF) | static_cast<std::uint16_t>(byte << 8);
      withCrc();
      setIndexBelow(status_.size());
      phase_ = phase_ == kReadStatusTa2 ? kReadStatusData : kWriteStatusData;
      return ApiSuccess;
    case kWriteStatusData:
      // The byte is only held for now. It is stored by a further write, once both CRC bytes have
      // been read.
      heldData_ = byte;
      phase_ = kWriteStatusCrcLow;
      return ApiSuccess;
    case kWriteStatusStore:
      // The held byte goes to the status byte at the target address.
      if (targetAddress_ < status_.size()) status_[targetAddress_] = heldData_;
      ++statusWrites_;
      // Bit 6 goes to bit 1 and bit 5 to bit 0, the other bits stay: a held 0x40 sets the low two
      // bits to 10.
      channelInfo_ =
          static_cast<std::uint8_t>((channelInfo_ & ~0x03) | ((heldData_ >> 6) & 1) << 1 | ((heldData_ >> 5) & 1));
      phase_ = kWriteStatusVerify;
      return ApiSuccess;
    case kChannelControl1:
      channelControl1_ = byte;
      phase_ = kChannelControl2;
      return ApiSuccess;
    case kChannelControl2:
      channelControl2_ = byte;
      phase_ = kChannelInfo;
      return ApiSuccess;
    default:
      break;
  }
  // Unknown commands and writes during a read phase end here, and the next byte is taken as a
  // command.
  phase_ = kCommand;
  return ApiFailed;
}

std::uint32_t Device::readFunctionByte(std::uint8_t* byte) {
  std::uint8_t value = 0;
  switch (phase_) {
    case kReadMemoryData:
    case kReadStatusData: {
      const bool memory = phase_ == kReadMemoryData;
      const std::int32_t size = memory ? static_cast<std::int32_t>(memory_.size()) : 8;
      // Data runs to the end of the memory, and the call after that already delivers the CRC. Read
      // Status from address 5 gives three data bytes, CRC low, CRC high and then 0xFF.
      if (index_ >= 0 && index_ < size) {
        value = memory ? memory_[static_cast<std::size_t>(index_)] : status_[static_cast<std::size_t>(index_)];
        crc_ = uni::crc16UpdateByte(crc_, value);
        ++index_;
      } else {
        value = crcByte(false);
        phase_ = kCrcHigh;
      }
      break;
    }
    case kCrcHigh:
      value = crcByte(true);
      phase_ = kDone;
      break;
    case kWriteStatusCrcLow:
      value = crcByte(false);
      phase_ = kWriteStatusCrcHigh;
      break;
    case kWriteStatusCrcHigh:
      value = crcByte(true);
      phase_ = kWriteStatusStore;
      break;
    case kWriteStatusVerify:
      value = status_[7];
      phase_ = kCommand;
      break;
    case kChannelInfo:
      value = channelInfo_;
      // Bit 6 of the first control byte decides about the next read: it either fails or succeeds
      // without delivering a byte.
      phase_ = (channelControl1_ & 0x40) ? kChannelRefuse : kChannelSilent;
      break;
    case kChannelRefuse:
      phase_ = kCommand;
      return ApiFailed;
    case kDone:
      value = 0xFF;
      break;
    default:
      // The caller's byte keeps its value, so the caller has to set it beforehand.
      return ApiSuccess;  // a phase that delivers nothing
  }
  // The phase has moved on even when the caller passes null.
  if (byte) *byte = value;
  return ApiSuccess;
}

void Device::list(pugi::xml_node channel) const {
  BaseDevice::list(channel);
  // Relies on the base call just made having appended this device's element as the last child.
  pugi::xml_node device = channel.last_child();
  xpugi::appendAttribute(device, "PIOA", std::to_string(channelInfo_ & 1));
  xpugi::appendAttribute(device, "PIOB", std::to_string((channelInfo_ >> 1) & 1));
  xpugi::appendAttribute(device, "StatusWrites", std::to_string(statusWrites_));
}

}  // namespace korva_api_sim::ds2406
