// The simulated XK27R connector block behind a board's register UART: an
// SC18IM700 UART-to-I2C bridge whose ASCII commands the host writes byte by
// byte, and the I2C bus behind it with two DS2482-800 1-Wire bridges (0x18,
// 0x19; sixteen 1-Wire channels, ten DS2431 sensors with TEDS on channels
// 0..9) and a 16 KiB 24LC EEPROM (0x50) holding the block's identification
// record:
//
//   offset 0  4 bytes  identifier 0x0047A3E9 (little-endian)
//   offset 4  2 bytes  XML length L (little-endian)
//   offset 6  L bytes  the "EEPROM" element, no terminator; the rest zero
//
// A pause of 655 ms or more between two bytes abandons the command in
// progress and ends the powered-down state; the pause is measured on the
// monotonic clock given at construction. The device holds no lock: calls
// into one device must not overlap (the chips on its bus lock themselves).
#pragma once
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "sim_chips/IfI2CDevice.h"
#include "sim_chips/IfUartDevice.h"

class IfOWMaster;

namespace korva_api_sim::uart {

class XK27Device : public sim::IfUartDevice {
 public:
  // A monotonic clock: the time since any fixed point.
  using Clock = std::function<std::chrono::nanoseconds()>;

  static constexpr std::uint32_t kIdentifier = 0x0047A3E9;
  static constexpr std::size_t kEEPROMSize = 0x4000;
  static constexpr std::int32_t kChannels = 16;
  static constexpr std::int32_t kSensors = 10;
  static constexpr std::chrono::milliseconds kAbandonPause{655};

  // Variant 0 "XK27R", 1 "TOLVA-27R" (the identification record's display
  // name and model; another variant writes neither). Without a clock the
  // steady clock serves.
  explicit XK27Device(std::int32_t variant, Clock clock = {});

  bool reset() override;
  std::int32_t writeByte(std::uint8_t byte) override;
  std::int32_t readByte(std::uint8_t& out) override;
  // Channels 0..15: channel c is channel c % 8 of the bridge at 0x18 + c / 8.
  bool hasOneWireChannels() const override { return true; }
  bool plugOneWireDevice(std::int32_t channel, std::shared_ptr<IfOWDevice> device) override;

  // The first 1-Wire device of a channel; empty for none or another channel.
  std::shared_ptr<IfOWDevice> oneWireDevice(std::int32_t channel) const;
  // The chip under a 7-bit address; empty for none.
  std::shared_ptr<IfI2CDevice> chip(std::uint8_t address) const;

  // The text of the "EEPROM" element of a variant's identification record,
  // without indentation and declaration.
  static std::string identificationXML(std::int32_t variant);

 private:
  enum State : std::int32_t {
    kIdle = 0,
    kPowerDownSequence = 1,
    kPoweredDown = 2,
    kWriteGpio = 3,
    kReadGpio = 4,
    kWriteRegisters = 5,
    kReadRegisters = 6,
    kI2CTransaction = 7,
  };
  static constexpr std::size_t kRegisterCount = 11;
  static constexpr std::size_t kIOState = 4;

  void buildChips();
  void enter(const std::shared_ptr<IfI2CDevice>& chip);
  void endCommand();
  std::int32_t commandByte(std::uint8_t byte);
  void i2cTransactionByte(std::uint8_t byte);
  void i2cRead(std::uint8_t addressByte, std::size_t count);
  void i2cWrite(std::uint8_t addressByte, const std::uint8_t* data, std::size_t count);
  std::shared_ptr<IfI2CDevice> chipOf(std::uint8_t addressByte) const;
  std::shared_ptr<IfOWMaster> bridgeOf(std::int32_t channel) const;

  std::int32_t variant_;
  Clock clock_;
  std::int32_t state_ = kIdle;
  std::uint8_t registers_[kRegisterCount]{};
  std::vector<std::uint8_t> command_;
  std::deque<std::uint8_t> output_;
  std::chrono::nanoseconds lastByte_{};
  std::map<std::uint8_t, std::shared_ptr<IfI2CDevice>> bus_;
};

}  // namespace korva_api_sim::uart
