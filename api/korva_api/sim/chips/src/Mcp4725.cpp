#include "sim_chips/Mcp4725.h"

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"

namespace korva_api_sim::mcp4725 {

namespace {
constexpr std::uint8_t kGeneralCallAddress = 0x00;
constexpr std::uint16_t kMidScale = 0x800;
}  // namespace

void Device::powerOnReset() {
  bank_.D = kMidScale;
  bank_.operatingMode = RegisterBank::OperatingMode{0};
}

bool Device::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  state_ = kIdle;
  powerOnReset();
  const bool accepted = (address & 0x80) == 0 && (address >> 3) == 0x0C && ((address >> 2 & 1) != 0) == a2_ &&
                        ((address >> 1 & 1) != 0) == a1_;
  if (accepted) address_ = address;
  return accepted;
}

RegisterBank Device::registers() const {
  std::lock_guard lock(mutex_);
  return bank_;
}

std::uint32_t Device::writeStep(std::uint8_t data, bool start, bool stop) {
  switch (state_) {
    case kIdle:
      if (!start || stop) return ApiSuccess;
      if ((data >> 1) == address_) {
        if (data & 1) return ApiFailed;  // reads give no data
        state_ = kFirst;
      } else if (data == kGeneralCallAddress) {
        state_ = kGeneralCall;
      }
      return ApiSuccess;
    case kFirst:
      if (start) return ApiFailed;
      first_ = data;
      state_ = kSecond;
      return ApiSuccess;
    case kSecond:
      if (start) return ApiFailed;
      second_ = data;
      if ((first_ & 0xC0) == 0) {
        // Fast mode: PD in bits 5..4, the code's upper four bits in 3..0.
        bank_.operatingMode = RegisterBank::OperatingMode{first_ >> 4 & 0x03};
        bank_.D = static_cast<std::uint16_t>((first_ & 0x0F) << 8 | second_);
        state_ = kFirst;
      } else {
        state_ = kThird;
      }
      return ApiSuccess;
    case kThird:
    case kAfterRead:
      if (start) {
        if (stop || (data & 1) == 0) return ApiFailed;
        state_ = kAfterRead;
        return ApiSuccess;
      }
      third_ = data;
      if ((first_ & 0xE0) == 0x40) {
        // Write DAC register: PD in bits 2..1, the code left-aligned.
        bank_.operatingMode = RegisterBank::OperatingMode{first_ >> 1 & 0x03};
        bank_.D = static_cast<std::uint16_t>(second_ << 4 | third_ >> 4);
      }
      state_ = kFirst;
      return ApiSuccess;
    default:
      powerOnReset();
      state_ = kIdle;
      return ApiSuccess;
  }
}

std::uint32_t Device::readStep(std::uint8_t*, bool, bool) { return ApiSuccess; }

pugi::xml_node Device::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = appendDevice(parent, "MCP4725", "0b" + binaryDigits(address_, 7));
  if (!device) return device;
  pugi::xml_node registers = device.append_child("Registers");
  appendTextElement(registers, "D", std::to_string(bank_.D));
  appendTextElement(registers, "OperatingMode", std::to_string(bank_.operatingMode));
  return device;
}

}  // namespace korva_api_sim::mcp4725
