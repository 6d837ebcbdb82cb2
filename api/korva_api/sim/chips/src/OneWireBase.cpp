// The ROM layer every simulated 1-Wire slave shares. A failed Match ROM or
// Search ROM direction deselects the slave until the next reset pulse; a
// refusal of the function layer makes the next byte a ROM command again.
#include <fmt/format.h>

#include "ApiReturnCode.h"
#include "sim_chips/OneWireSlaves.h"
#include "xpugi/text.h"

namespace korva_api_sim::onewire {

namespace {
// The suffix Command keeps two of these names apart from the states kReadRom and kMatchRom, which
// writeByte uses beside them.
enum RomCommand : std::uint8_t { kReadRomCommand = 0x33, kMatchRomCommand = 0x55, kSkipRom = 0xCC, kSearchRom = 0xF0 };
}  // namespace

// Takes one byte per round by XORing the table entries of its two nibbles. From a zero CRC, the
// byte 0x11 gives 0x5E ^ 0x9D = 0xC3. A length of zero gives 0.
std::uint8_t crc8(const std::uint8_t* data, std::size_t length) {
  // Nibble table of the reflected polynomial 0x8C.
  static constexpr std::uint8_t kLow[16] = {0x00, 0x5E, 0xBC, 0xE2, 0x61, 0x3F, 0xDD, 0x83,
                                            0xC2, 0x9C, 0x7E, 0x20, 0xA3, 0xFD, 0x1F, 0x41};
  static constexpr std::uint8_t kHigh[16] = {0x00, 0x9D, 0x23, 0xBE, 0x46, 0xDB, 0x65, 0xF8,
                                             0x8C, 0x11, 0xAF, 0x32, 0xCA, 0x57, 0xE9, 0x74};
  std::uint8_t crc = 0;
  for (std::size_t i = 0; i < length; ++i) {
    const std::uint8_t x = crc ^ data[i];
    crc = kLow[x & 0x0F] ^ kHigh[x >> 4];
  }
  return crc;
}

BaseDevice::BaseDevice(std::uint8_t familyCode, std::uint64_t serial) {
  rom_[0] = familyCode;
  // The serial goes in low byte first and bits above 47 are dropped: 0x123456 is stored as 56 34
  // 12 00 00 00. The CRC covers the family code too, so it must come last.
  for (int i = 0; i < 6; ++i) rom_[1 + i] = static_cast<std::uint8_t>(serial >> (8 * i));
  rom_[7] = crc8(rom_.data(), 7);
}

bool BaseDevice::resetPulse() {
  romState_ = kRomCommand;
  // The index is not usable until a ROM command sets it to 0.
  romIndex_ = -1;
  return true;
}

std::uint32_t BaseDevice::writeByte(std::uint8_t byte) {
  switch (romState_) {
    case kRomCommand:
      switch (byte) {
        case kReadRomCommand:
          romState_ = kReadRom;
          romIndex_ = 0;
          return ApiSuccess;
        case kMatchRomCommand:
          romState_ = kMatchRom;
          romIndex_ = 0;
          return ApiSuccess;
        case kSkipRom:
          romState_ = kSelected;
          return ApiSuccess;
        case kSearchRom:
          romState_ = kSearchFirst;
          romIndex_ = 0;
          return ApiSuccess;
        default:
          // The state stays kRomCommand, so the next byte is again taken as a ROM command.
          return ApiFailed;
      }
    case kDeselected:
      // A deselected slave reports success because a failure would make onEach stop before the
      // slaves behind it.
      return ApiSuccess;
    case kMatchRom:
      // The bytes are compared as they arrive, and the slave is selected only once the eighth has
      // matched.
      if (byte != rom_[static_cast<std::size_t>(romIndex_)]) {
        romState_ = kDeselected;
      } else if (++romIndex_ == 8) {
        romState_ = kSelected;
      }
      return ApiSuccess;
    case kSelected: {
      const std::uint32_t answer = writeFunctionByte(byte);
      if (answer != ApiSuccess) romState_ = kRomCommand;
      return answer;
    }
    // A byte written in the middle of Read ROM or a search breaks that command off.
    default:
      romState_ = kRomCommand;
      return ApiFailed;
  }
}

std::uint32_t BaseDevice::readByte(std::uint8_t* byte) {
  switch (romState_) {
    case kDeselected:
      return ApiSuccess;
    case kReadRom:
      if (byte) *byte &= rom_[static_cast<std::size_t>(romIndex_)];
      // The index moves on even without an output pointer. After the eighth byte the slave is
      // selected, so a function command can follow directly.
      if (++romIndex_ == 8) romState_ = kSelected;
      return ApiSuccess;
    case kSelected: {
      const std::uint32_t answer = readFunctionByte(byte);
      if (answer != ApiSuccess) romState_ = kRomCommand;
      return answer;
    }
    default:
      romState_ = kRomCommand;
      return ApiFailed;
  }
}

// A search step is two reads and one write per ROM bit. Slaves that share the output bit AND into
// it, so it must start at 1. If one slave has a 1 here and another a 0, both reads give 0, which
// tells the master that the slaves differ. A call out of turn fails but, unlike the byte calls,
// keeps the state.
std::uint32_t BaseDevice::readBit(std::uint8_t* bit) {
  switch (romState_) {
    case kDeselected:
      return ApiSuccess;
    case kSearchFirst:
      if (bit) *bit &= romBit(romIndex_);
      romState_ = kSearchSecond;
      return ApiSuccess;
    case kSearchSecond:
      if (bit) *bit &= static_cast<std::uint8_t>(romBit(romIndex_) ^ 1);
      romState_ = kSearchDirection;
      return ApiSuccess;
    default:
      return ApiFailed;
  }
}

std::uint32_t BaseDevice::writeBit(std::uint8_t bit) {
  switch (romState_) {
    case kDeselected:
      return ApiSuccess;
    case kSearchDirection:
      // The master writes the direction it follows; slaves with the other bit drop out until the
      // next reset pulse.
      if (bit != romBit(romIndex_)) {
        romState_ = kDeselected;
      } else {
        // ROM bits 0 to 63 are walked in turn, and the slave that matches all of them ends up
        // selected.
        romState_ = ++romIndex_ == 64 ? kSelected : kSearchFirst;
      }
      return ApiSuccess;
    default:
      return ApiFailed;
  }
}

void BaseDevice::list(pugi::xml_node channel) const {
  std::string text;
  for (std::uint8_t b : rom_) text += fmt::format("{:02X}", b);
  xpugi::appendAttribute(channel.append_child("OneWireDevice"), "ROM", text);
}

}  // namespace korva_api_sim::onewire
