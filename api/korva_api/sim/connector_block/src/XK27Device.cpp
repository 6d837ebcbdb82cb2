// The SC18IM700 command interpreter of the simulated XK27R connector block
// and the I2C bus behind it.
#include "connector_block/XK27Device.h"

#include <algorithm>

#include "ApiReturnCode.h"
#include "XK27Contents.h"
#include "sim_chips/Ds2482.h"
#include "sim_chips/Eeprom24LC.h"
#include "sim_chips/OneWireSlaves.h"

namespace korva_api_sim::uart {
namespace {

constexpr std::uint8_t kStart = 'S', kStop = 'P';

// BRG0, BRG1, PortConf1, PortConf2, IOState, reserved, I2CAdr, I2CClkL,
// I2CClkH, I2CTO, I2CStat.
constexpr std::uint8_t kResetRegisters[] = {0xF0, 0x02, 0x55, 0x55, 0x00, 0x00, 0x26, 0x13, 0x13, 0x66, 0xF0};

constexpr std::uint8_t kFirstBridge = 0x18;
constexpr std::uint8_t kEEPROMAddress = 0x50;

std::chrono::nanoseconds steadyNow() { return std::chrono::steady_clock::now().time_since_epoch(); }

}  // namespace

XK27Device::XK27Device(std::int32_t variant, Clock clock)
    : variant_(variant), clock_(clock ? std::move(clock) : Clock(&steadyNow)) {
  buildChips();
  reset();
}

void XK27Device::enter(const std::shared_ptr<IfI2CDevice>& chip) { bus_[chip->address()] = chip; }

void XK27Device::buildChips() {
  for (std::uint8_t b = 0; b < 2; ++b) {
    auto bridge = std::make_shared<ds2482::Device>(kFirstBridge + b, 8);
    bridge->setAddress(kFirstBridge + b);
    enter(bridge);
  }
  for (std::int32_t i = 0; i < kSensors; ++i) plugOneWireDevice(i, makeSensor(i));

  auto eeprom = std::make_shared<I2CDevice_24LCXX>();
  eeprom->setMemorySize(kEEPROMSize);
  const std::vector<std::uint8_t> record = identificationRecord(kIdentifier, identificationXML(variant_));
  eeprom->writeMemory(record.data(), 0, record.size());
  eeprom->setAddress(kEEPROMAddress);
  enter(eeprom);
}

std::string XK27Device::identificationXML(std::int32_t variant) { return identificationText(variant); }

bool XK27Device::reset() {
  std::copy(std::begin(kResetRegisters), std::end(kResetRegisters), registers_);
  state_ = kIdle;
  command_.clear();
  lastByte_ = clock_();
  return true;
}

std::shared_ptr<IfOWMaster> XK27Device::bridgeOf(std::int32_t channel) const {
  if (channel < 0 || channel >= kChannels) return nullptr;
  return std::dynamic_pointer_cast<ds2482::Device>(chip(static_cast<std::uint8_t>(kFirstBridge + channel / 8)));
}

bool XK27Device::plugOneWireDevice(std::int32_t channel, std::shared_ptr<IfOWDevice> device) {
  const std::shared_ptr<IfOWMaster> bridge = bridgeOf(channel);
  if (!bridge) return false;
  bridge->setDevice(static_cast<std::uint64_t>(channel % 8), std::move(device));
  return true;
}

std::shared_ptr<IfOWDevice> XK27Device::oneWireDevice(std::int32_t channel) const {
  const std::shared_ptr<IfOWMaster> bridge = bridgeOf(channel);
  return bridge ? bridge->device(static_cast<std::uint64_t>(channel % 8)) : nullptr;
}

std::shared_ptr<IfI2CDevice> XK27Device::chip(std::uint8_t address) const {
  const auto found = bus_.find(address);
  return found == bus_.end() ? nullptr : found->second;
}

std::shared_ptr<IfI2CDevice> XK27Device::chipOf(std::uint8_t addressByte) const {
  return chip(static_cast<std::uint8_t>(addressByte >> 1));
}

std::int32_t XK27Device::readByte(std::uint8_t& out) {
  if (output_.empty()) return ApiFailed;
  out = output_.front();
  output_.pop_front();
  return ApiSuccess;
}

void XK27Device::endCommand() {
  command_.clear();
  state_ = kIdle;
}

std::int32_t XK27Device::writeByte(std::uint8_t byte) {
  const std::chrono::nanoseconds now = clock_();
  if (now - lastByte_ >= kAbandonPause) endCommand();
  lastByte_ = now;
  if (state_ == kPoweredDown) return ApiPowerDown;
  command_.push_back(byte);
  return commandByte(byte);
}

std::int32_t XK27Device::commandByte(std::uint8_t byte) {
  switch (state_) {
    case kIdle:
      switch (byte) {
        case 'I':
          state_ = kReadGpio;
          return ApiSuccess;
        case 'O':
          state_ = kWriteGpio;
          return ApiSuccess;
        case 'R':
          state_ = kReadRegisters;
          return ApiSuccess;
        case 'S':
          state_ = kI2CTransaction;
          return ApiSuccess;
        case 'W':
          state_ = kWriteRegisters;
          return ApiSuccess;
        case 'Z':
          state_ = kPowerDownSequence;
          return ApiSuccess;
        default:
          command_.pop_back();
          return ApiFailed;
      }
    case kPowerDownSequence:
      if (byte == kStop) {
        const bool sequence = command_ == std::vector<std::uint8_t>{'Z', 0x5A, 0xA5, kStop};
        endCommand();
        if (sequence) state_ = kPoweredDown;
      }
      return ApiSuccess;
    case kWriteGpio:
      // A "P" right after "O" is the value.
      if (byte == kStop && command_.size() > 2) {
        if (command_.size() == 3) registers_[kIOState] = command_[1];
        endCommand();
      }
      return ApiSuccess;
    case kReadGpio:
      if (byte == kStop) {
        output_.push_back(registers_[kIOState]);
        endCommand();
      }
      return ApiSuccess;
    case kWriteRegisters:
      // "W", pairs of index and value, "P": a "P" that leaves the length
      // odd is a value.
      if (byte == kStop && command_.size() % 2 == 0) {
        for (std::size_t i = 1; i + 1 < command_.size(); i += 2)
          if (command_[i] < kRegisterCount) registers_[command_[i]] = command_[i + 1];
        endCommand();
      }
      return ApiSuccess;
    case kReadRegisters:
      if (byte == kStop) {
        for (std::size_t i = 1; i + 1 < command_.size(); ++i)
          if (command_[i] < kRegisterCount) output_.push_back(registers_[command_[i]]);
        endCommand();
      }
      return ApiSuccess;
    case kI2CTransaction:
      i2cTransactionByte(byte);
      return ApiSuccess;
    default:
      return ApiSuccess;
  }
}

// The buffer holds "S", the address byte A (read flag in bit 0), the count
// N and, for a write, the N data bytes; `byte` is the last of them.
void XK27Device::i2cTransactionByte(std::uint8_t byte) {
  const std::size_t size = command_.size();
  if (size < 3) return;
  const std::uint8_t address = command_[1];
  const std::size_t count = command_[2];
  if ((address & 1) != 0) {
    if (byte == kStop && size == 4) {
      i2cRead(address, count);
      endCommand();
    }
    return;
  }
  const bool complete = size == count + 4;
  if (byte == kStop && complete) {
    i2cWrite(address, command_.data() + 3, count);
    endCommand();
  } else if (byte == kStart && complete) {
    // Repeated START: the next transaction begins with this "S".
    i2cWrite(address, command_.data() + 3, count);
    command_.assign(1, kStart);
  }
}

// With no data byte the address byte itself carries the STOP, so the chip
// never stays in the middle of a transaction.
void XK27Device::i2cRead(std::uint8_t addressByte, std::size_t count) {
  const std::shared_ptr<IfI2CDevice> target = chipOf(addressByte);
  if (!target) {
    output_.insert(output_.end(), count, 0xFF);
    return;
  }
  target->writeByte(addressByte, true, count == 0);
  for (std::size_t i = 0; i < count; ++i) {
    std::uint8_t value = 0xFF;
    target->readByte(&value, false, i + 1 == count);
    output_.push_back(value);
  }
}

void XK27Device::i2cWrite(std::uint8_t addressByte, const std::uint8_t* data, std::size_t count) {
  const std::shared_ptr<IfI2CDevice> target = chipOf(addressByte);
  if (!target) return;
  target->writeByte(addressByte, true, count == 0);
  for (std::size_t i = 0; i < count; ++i) target->writeByte(data[i], false, i + 1 == count);
}

}  // namespace korva_api_sim::uart
