// The simulated 1-Wire slaves on the bridges' channels: the ROM layer they
// share (registration number, Read, Match, Skip and Search ROM) and the
// memory and switch functions of the DS2406, DS2430A, DS2431 and DS2433.
// No lock of their own: they run under the lock of the bridge or line
// switch that holds them, and their creator fills their memories before
// it attaches them.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim_chips/OneWire.h"

namespace korva_api_sim::onewire {

// The 1-Wire CRC-8 (x^8 + x^5 + x^4 + 1, least significant bit first,
// start 0, no final inversion).
std::uint8_t crc8(const std::uint8_t* data, std::size_t length);

class BaseDevice : public IfOWDevice, public IfOWListed {
 public:
  // The low 48 bits of the serial, least significant byte first, after
  // the family code; the CRC-8 of those seven bytes last.
  BaseDevice(std::uint8_t familyCode, std::uint64_t serial);

  bool resetPulse() override;
  std::uint32_t writeByte(std::uint8_t byte) override;
  std::uint32_t readByte(std::uint8_t* byte) override;
  std::uint32_t readBit(std::uint8_t* bit) override;
  std::uint32_t writeBit(std::uint8_t bit) override;

  const std::array<std::uint8_t, 8>& rom() const { return rom_; }
  // <OneWireDevice ROM="2D..">: the eight ROM bytes in hexadecimal, family
  // code first.
  void list(pugi::xml_node channel) const override;

 protected:
  // The chip's function layer, reached once a ROM command selected it.
  virtual std::uint32_t writeFunctionByte(std::uint8_t byte) = 0;
  virtual std::uint32_t readFunctionByte(std::uint8_t* byte) = 0;

 private:
  enum RomState : std::int32_t {
    kRomCommand = 0,
    kDeselected = 1,
    kReadRom = 2,
    kMatchRom = 3,
    kSearchFirst = 4,
    kSearchSecond = 5,
    kSearchDirection = 6,
    kSelected = 7,
  };
  std::uint8_t romBit(std::int32_t n) const { return (rom_[n / 8] >> (n % 8)) & 1; }

  std::int32_t romState_ = kRomCommand;
  std::int32_t romIndex_ = -1;
  std::array<std::uint8_t, 8> rom_{};
};

}  // namespace korva_api_sim::onewire

namespace korva_api_sim::ds2406 {

// Addressable switch: 128-byte data memory, 8 status bytes, channel
// control and info bytes.
class Device : public onewire::BaseDevice {
 public:
  explicit Device(std::uint64_t serial) : BaseDevice(0x12, serial) {}
  bool resetPulse() override;
  // The ROM code, the two PIO latches ("PIOA", "PIOB": 1 off, 0 the
  // output transistor on) as status byte 7 last set them, and the count of
  // status writes ("StatusWrites").
  void list(pugi::xml_node channel) const override;

 protected:
  std::uint32_t writeFunctionByte(std::uint8_t byte) override;
  std::uint32_t readFunctionByte(std::uint8_t* byte) override;

 private:
  enum Phase : std::int32_t {
    kCommand,
    kReadMemoryTa1,
    kReadMemoryTa2,
    kReadMemoryData,
    kReadStatusTa1,
    kReadStatusTa2,
    kReadStatusData,
    kCrcHigh,
    kWriteStatusTa1,
    kWriteStatusTa2,
    kWriteStatusData,
    kWriteStatusCrcLow,
    kWriteStatusCrcHigh,
    kWriteStatusStore,
    kWriteStatusVerify,
    kChannelControl1,
    kChannelControl2,
    kChannelInfo,
    kChannelRefuse,
    kChannelSilent,
    kDone,
  };
  std::uint8_t crcByte(bool high) const;

  std::int32_t phase_ = kCommand;
  std::int32_t index_ = -1;
  std::uint16_t crc_ = 0;
  std::uint16_t targetAddress_ = 0;
  std::uint8_t heldData_ = 0;
  std::array<std::uint8_t, 8> status_{};
  std::array<std::uint8_t, 128> memory_{};
  std::uint8_t channelControl1_ = 0, channelControl2_ = 0, channelInfo_ = 0;
  std::uint32_t statusWrites_ = 0;
};

}  // namespace korva_api_sim::ds2406

namespace korva_api_sim::ds2430a {

// 256-bit EEPROM with scratchpad and a lockable 64-bit application
// register.
class Device : public onewire::BaseDevice {
 public:
  explicit Device(std::uint64_t serial) : BaseDevice(0x14, serial) {}
  bool resetPulse() override;

  // Copies min(size - offset, length) bytes from offset on and returns the
  // count; nothing for an offset beyond the size.
  std::size_t loadMemory(const std::uint8_t* data, std::size_t length, std::size_t offset);
  std::size_t loadApplicationRegister(const std::uint8_t* data, std::size_t length, std::size_t offset);
  void lockApplicationRegister();

 protected:
  std::uint32_t writeFunctionByte(std::uint8_t byte) override;
  std::uint32_t readFunctionByte(std::uint8_t* byte) override;

 private:
  enum Phase : std::int32_t {
    kCommand,
    kWriteScratchpadAddress,
    kWriteScratchpadData,
    kReadScratchpadAddress,
    kReadScratchpadData,
    kCopyScratchpadKey,
    kWriteApplicationAddress,
    kWriteApplicationData,
    kCopyAndLockKey,
    kReadApplicationAddress,
    kReadApplicationData,
    kReadStatusKey,
    kReadStatusData,
    kDone,
    kSilent,
  };
  bool locked() const { return (status_ & 0x03) == 0; }

  std::int32_t phase_ = kCommand;
  std::uint8_t index_ = 0;
  std::uint8_t status_ = 0xFF;
  std::array<std::uint8_t, 32> scratchpad_{};
  std::array<std::uint8_t, 32> eeprom_{};
  std::array<std::uint8_t, 8> applicationRegister_{};
  std::array<std::uint8_t, 8> applicationScratchpad_{};
};

}  // namespace korva_api_sim::ds2430a

namespace korva_api_sim::onewire {

// The EEPROMs written through a scratchpad with target address and E/S
// register (DS2431, DS2433): the phases they share, with the rules in
// which they differ left to each chip.
class ScratchpadEeprom : public BaseDevice {
 public:
  bool resetPulse() override;

 protected:
  enum Phase : std::int32_t {
    kCommand,
    kReadMemoryTa1,
    kReadMemoryTa2,
    kReadMemoryData,
    kWriteScratchpadTa1,
    kWriteScratchpadTa2,
    kWriteScratchpadData,
    kReadScratchpadTa1,
    kReadScratchpadTa2,
    kReadScratchpadEs,
    kReadScratchpadData,
    kCrcLow,
    kCrcHigh,
    kCopyTa1,
    kCopyTa2,
    kCopyEs,
    kDone,
    kCopied,
  };
  static constexpr std::uint8_t kPF = 0x20, kAA = 0x80;

  ScratchpadEeprom(std::uint8_t familyCode, std::uint64_t serial, std::size_t memorySize, std::size_t scratchpadSize)
      : BaseDevice(familyCode, serial), memory_(memorySize, 0), scratchpad_(scratchpadSize, 0) {}
  // Copies min(area - offset, length) bytes to the first `area` bytes of
  // the memory from offset on; the number copied.
  std::size_t loadArea(const std::uint8_t* data, std::size_t length, std::size_t offset, std::size_t area);
  std::uint32_t writeFunctionByte(std::uint8_t byte) override;
  std::uint32_t readFunctionByte(std::uint8_t* byte) override;

  // The chip's rules.
  virtual void writeScratchpadBegins() {}
  virtual void targetAddressWritten() = 0;
  // After the byte at the last scratchpad offset.
  virtual void scratchpadFilled() {}
  virtual bool scratchpadReadHasCrc() const = 0;
  // The phase after the scratchpad byte at `index` was read.
  virtual Phase afterScratchpadRead(std::size_t index) const = 0;
  // Authorized by TA1, TA2 and E/S: copies and answers true, or refuses.
  virtual bool copyScratchpad() = 0;

  std::uint16_t targetAddress() const { return targetAddress_; }
  std::uint8_t offsetMask() const { return static_cast<std::uint8_t>(scratchpad_.size() - 1); }

  std::int32_t phase_ = kCommand;
  bool authorized_ = false;
  std::int32_t index_ = -1;
  std::uint16_t crc_ = 0;
  std::uint16_t targetAddress_ = 0;
  std::uint8_t es_ = 0;                   // ending offset, PF, AA
  std::vector<std::uint8_t> memory_;      // fixed size
  std::vector<std::uint8_t> scratchpad_;  // fixed size, a power of two

 private:
  void advanceCrc(std::uint8_t byte);
  std::uint8_t complementedCrc(bool high) const;
};

}  // namespace korva_api_sim::onewire

namespace korva_api_sim::ds2431 {

// 1024-bit EEPROM: 128 data bytes and a 16-byte register page (0x80..0x8F),
// written through an 8-byte scratchpad; pages protected through 0x80..0x84.
class Device : public onewire::ScratchpadEeprom {
 public:
  explicit Device(std::uint64_t serial) : ScratchpadEeprom(0x2D, serial, 144, 8) {}
  // The data area 0x00..0x7F only.
  std::size_t loadMemory(const std::uint8_t* data, std::size_t length, std::size_t offset);

 protected:
  void targetAddressWritten() override;
  void scratchpadFilled() override;
  bool scratchpadReadHasCrc() const override { return true; }
  Phase afterScratchpadRead(std::size_t index) const override;
  bool copyScratchpad() override;
};

}  // namespace korva_api_sim::ds2431

namespace korva_api_sim::ds2433 {

// 4096-bit EEPROM written through a 32-byte scratchpad.
class Device : public onewire::ScratchpadEeprom {
 public:
  explicit Device(std::uint64_t serial) : ScratchpadEeprom(0x23, serial, 512, 32) {}
  // Copies min(512 - offset, length) bytes to the memory from offset on;
  // the number copied (0 for an offset at or past the end).
  std::size_t loadMemory(const std::uint8_t* data, std::size_t length, std::size_t offset);
  // An interrupted scratchpad write sets PF.
  bool resetPulse() override;

 protected:
  void writeScratchpadBegins() override { es_ &= static_cast<std::uint8_t>(~(kAA | kPF)); }
  void targetAddressWritten() override;
  bool scratchpadReadHasCrc() const override { return false; }
  Phase afterScratchpadRead(std::size_t index) const override;
  bool copyScratchpad() override;
};

}  // namespace korva_api_sim::ds2433
