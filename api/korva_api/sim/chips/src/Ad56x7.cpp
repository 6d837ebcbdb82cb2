// The AD56x7 transfer machine: idle, command byte, MS data byte, LS data
// byte; the LS data byte executes the frame.
#include "sim_chips/Ad56x7.h"

#include <fmt/format.h>

#include <stdexcept>

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"
#include "xpugi/text.h"

namespace korva_api_sim::ad56x7y {

namespace {
// The address no AD56x7 answers but refuses: 8 (0x10 as write address).
constexpr std::uint8_t kRefusedForeignAddress = 8;
constexpr std::uint8_t kRefusedLsData = 0x5D;
}  // namespace

Device::Device(bool ldacPinHigh, std::int32_t resolution, bool internalReference)
    : TransferStateChip(0),
      ldacPinHigh_(ldacPinHigh),
      reference_(internalReference ? std::make_shared<ad56x7r::Reference>() : nullptr) {
  channelA_.resolution = channelB_.resolution = resolution;
}

void Device::resetRegisters() {
  if (reference_) reference_->on = false;
  for (RegisterBank* bank : {&channelA_, &channelB_}) {
    bank->operatingMode = RegisterBank::OperatingMode{0};
    bank->ldacMode = RegisterBank::LdacMode{0};
    bank->input = bank->dac = 0;
  }
}

bool Device::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  state_ = kIdle;
  command_ = msData_ = lsData_ = 0;
  resetRegisters();
  // 0b00011xx with xx not 01.
  const bool accepted = (address & 0x80) == 0 && (address >> 2) == 0x03 && (address & 0x03) != 0x01;
  if (accepted) address_ = address;
  return accepted;
}

RegisterBank Device::channel(int index) const {
  std::lock_guard lock(mutex_);
  return index == 0 ? channelA_ : channelB_;
}

std::vector<std::uint8_t> Device::framesSinceUpdate() const {
  std::lock_guard lock(mutex_);
  return seenSinceUpdate_;
}

std::uint32_t Device::writeStep(std::uint8_t data, bool start, bool stop) {
  try {
    return handle(data, start, stop);
  } catch (const std::exception&) {
    // A frame that cannot execute ends the transfer; the next byte is
    // never taken for its LS data byte.
    return ApiFailed;
  }
}

std::uint32_t Device::handle(std::uint8_t data, bool start, bool stop) {
  switch (state_) {
    case kIdle: {
      if (!start || stop) return ApiSuccess;
      const std::uint8_t target = data >> 1;
      if (target == address_) {
        if (data & 1) return ApiFailed;  // reads are not modelled
        state_ = kCommand;
        return ApiSuccess;
      }
      if (seenSinceUpdate_.size() == kSeenLimit) seenSinceUpdate_.erase(seenSinceUpdate_.begin());
      seenSinceUpdate_.push_back(target);
      return target == kRefusedForeignAddress ? ApiFailed : ApiSuccess;
    }
    case kCommand:
      if (start || (data & 0xC0) != 0) return ApiFailed;
      command_ = data;
      state_ = kMsData;
      return ApiSuccess;
    case kMsData:
      if (start) return ApiFailed;
      msData_ = data;
      state_ = kLsData;
      return ApiSuccess;
    default:
      if (start) return ApiFailed;
      lsData_ = data;
      execute();
      if (stop) return lsData_ == kRefusedLsData ? ApiFailed : ApiSuccess;
      state_ = kCommand;  // a further frame without a new address
      return ApiSuccess;
  }
}

void Device::writeInput(RegisterBank& bank, std::uint16_t value) const {
  bank.input = bank.resolution == 12 ? static_cast<std::uint16_t>(value >> 4) : value;
  if (bank.ldacMode == 1 || !ldacPinHigh_) bank.dac = bank.input;
}

void Device::execute() {
  const std::uint32_t command = command_ >> 3 & 0x07u;
  const std::uint32_t selector = command_ & 0x07u;
  const auto value = static_cast<std::uint16_t>(msData_ << 8 | lsData_);
  if (command <= 3) {
    if (selector != 0 && selector != 1 && selector != 7) throw std::runtime_error("Invalid command byte (DAC Address)");
    seenSinceUpdate_.clear();
    // Channel A first when both are selected.
    const bool selectedA = selector == 0 || selector == 7;
    const bool selectedB = selector == 1 || selector == 7;
    for (RegisterBank* bank : {&channelA_, &channelB_}) {
      if (!(bank == &channelA_ ? selectedA : selectedB)) continue;
      if (command != 1) writeInput(*bank, value);
      if (command == 1 || command == 3) bank->dac = bank->input;
    }
    if (command == 2) {
      channelA_.dac = channelA_.input;
      channelB_.dac = channelB_.input;
    }
    return;
  }
  switch (command) {
    case 4: {
      const auto mode = RegisterBank::OperatingMode{lsData_ >> 4 & 0x03};
      if (lsData_ & 0x01) channelA_.operatingMode = mode;
      if (lsData_ & 0x02) channelB_.operatingMode = mode;
      break;
    }
    case 5: {
      const bool full = (lsData_ & 0x01) != 0;
      command_ = msData_ = lsData_ = 0;
      for (RegisterBank* bank : {&channelA_, &channelB_}) bank->input = bank->dac = 0;
      if (full) resetRegisters();
      break;
    }
    case 6:
      channelA_.ldacMode = RegisterBank::LdacMode{lsData_ & 0x01};
      channelB_.ldacMode = RegisterBank::LdacMode{lsData_ >> 1 & 0x01};
      break;
    default:
      if (reference_) reference_->on = (lsData_ & 0x01) != 0;
      break;
  }
}

// Reads are not modelled and leave the transfer as it is, so readByte
// does not end a transfer at its STOP; the step is never reached.
std::uint32_t Device::readByte(std::uint8_t*, bool, bool) { return ApiSuccess; }
std::uint32_t Device::readStep(std::uint8_t*, bool, bool) { return ApiSuccess; }

pugi::xml_node Device::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  const std::string part = fmt::format("AD56{}7{}", channelA_.resolution % 10, reference_ ? "R" : "");
  pugi::xml_node device = appendDevice(parent, part, fmt::format("{:02X}H", address_));
  if (!device) return device;
  appendTextElement(device, "ExternalReference", reference_ && reference_->on ? "0" : "1");
  for (const RegisterBank* bank : {&channelA_, &channelB_}) {
    pugi::xml_node registers = device.append_child("Registers");
    xpugi::appendAttribute(registers, "DAC", bank == &channelA_ ? "A" : "B");
    appendTextElement(registers, "LDACMode", std::to_string(bank->ldacMode));
    appendTextElement(registers, "D", std::to_string(bank->dac));
    appendTextElement(registers, "OperatingMode", std::to_string(bank->operatingMode));
  }
  std::string seen;
  for (const std::uint8_t address : seenSinceUpdate_)
    seen += fmt::format("{}{:02X}H", seen.empty() ? "" : " ", address);
  appendTextElement(device, "FramesSinceUpdate", seen);
  return device;
}

}  // namespace korva_api_sim::ad56x7y
