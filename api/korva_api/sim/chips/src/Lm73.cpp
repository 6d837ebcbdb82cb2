#include "sim_chips/Lm73.h"

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"
#include "xpugi/text.h"

namespace korva_api_sim::lm73 {

namespace {
struct RegisterInfo {
  const char* name;
  bool wide;  // 16 bits; else 8
  std::uint16_t powerOn;
};
// By pointer value. The temperature counts 1/128 degree C: 0x0C80 is 25.0.
constexpr std::array<RegisterInfo, Device::kRegisterCount> kRegisters{{
    {"Temperature", true, 0x0C80},
    {"Configuration", false, 0x40},
    {"T_High", true, 0x7FE0},
    {"T_Low", true, 0x8000},
    {"Control_Status", false, 0x08},
}};
}  // namespace

bool Device::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  address_ = address;
  state_ = kIdle;
  for (int i = 0; i < kRegisterCount; ++i) registers_[i] = kRegisters[i].powerOn;
  return true;
}

std::uint16_t Device::registerValue(int pointer) const {
  std::lock_guard lock(mutex_);
  return registers_.at(static_cast<std::size_t>(pointer));
}

std::uint32_t Device::writeStep(std::uint8_t data, bool start, bool stop) {
  const bool own = (data >> 1) == address_;
  const bool readAddress = (data & 1) != 0;
  switch (state_) {
    case kIdle:
      if (start && !stop && own) state_ = readAddress ? kFirstRead : kPointer;
      return ApiSuccess;
    case kPointer:
      if (start) {
        if (!own) return ApiFailed;
        state_ = kFirstRead;
        return ApiSuccess;
      }
      // Pointer values beyond the registers leave the pointer where it was.
      if ((data & 0x1F) < kRegisterCount) pointer_ = data & 0x1F;
      state_ = kData;
      return ApiSuccess;
    case kData:
      if (start) {
        if (!own) return ApiFailed;
        state_ = readAddress ? kFirstRead : kPointer;
        return ApiSuccess;
      }
      registers_[pointer_] = data;
      state_ = kIdle;  // further data bytes of the transfer are ignored
      return ApiSuccess;
    default:
      return ApiFailed;  // a write inside a read
  }
}

std::uint32_t Device::readStep(std::uint8_t* out, bool /*start*/, bool /*stop*/) {
  std::uint32_t answer = ApiSuccess;
  const bool wide = kRegisters[pointer_].wide;
  const std::uint16_t value = registers_[pointer_];
  switch (state_) {
    case kIdle:
      break;
    case kFirstRead:
      if (!out) {
        state_ = kIdle;
      } else if (wide) {
        *out = static_cast<std::uint8_t>(value >> 8);
        state_ = kSecondRead;
      } else {
        *out = static_cast<std::uint8_t>(value);
        state_ = kIdle;
      }
      break;
    case kSecondRead:
      if (out) *out = static_cast<std::uint8_t>(value);
      state_ = kIdle;
      break;
    default:
      answer = ApiFailed;
      break;
  }
  return answer;
}

bool Device::drivesNextRead() const {
  std::lock_guard lock(mutex_);
  return state_ == kFirstRead || state_ == kSecondRead;
}

pugi::xml_node Device::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = appendDevice(parent, "LM73", hexAddress(address_));
  if (!device) return device;
  pugi::xml_node dump = device.append_child("MemoryDump");
  for (int i = 0; i < kRegisterCount; ++i) {
    pugi::xml_node reg = appendTextElement(dump, "Register", binaryDigits(registers_[i], 16));
    xpugi::appendAttribute(reg, "Name", kRegisters[i].name);
  }
  return device;
}

}  // namespace korva_api_sim::lm73
