// The TMP112 model: its register file, the pointer and two-byte write
// protocol, and its description for the state queries.
#include "sim_chips/Tmp112.h"

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"
#include "xpugi/text.h"

namespace korva_api_sim::tmp112 {

namespace {
struct RegisterInfo {
  const char* name;
  bool writable;
  std::uint16_t powerOn;
};
// By pointer value. The temperature counts 1/16 degree C in bits 15..4:
// 0x1900 is 25.0. The configuration's power-on value is continuous
// conversion at 4 Hz in the 12-bit format.
constexpr std::array<RegisterInfo, Device::kRegisterCount> kRegisters{{
    {"Temperature", false, 0x1900},
    {"Configuration", true, 0x60A0},
    {"T_Low", true, 0x4B00},
    {"T_High", true, 0x5000},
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
  if (start && state_ != kIdle) {
    // A repeated start: the transfer turns to a read or a new pointer.
    if (!own) return ApiFailed;
    state_ = readAddress ? kFirstRead : kPointer;
    return ApiSuccess;
  }
  switch (state_) {
    case kIdle:
      if (start && !stop && own) state_ = readAddress ? kFirstRead : kPointer;
      return ApiSuccess;
    case kPointer:
      // The two pointer bits; the other bits of the byte are ignored.
      pointer_ = data & 0x03;
      state_ = kHighData;
      return ApiSuccess;
    case kHighData:
      highByte_ = data;
      state_ = kLowData;
      return ApiSuccess;
    case kLowData:
      if (kRegisters[pointer_].writable) registers_[pointer_] = static_cast<std::uint16_t>(highByte_ << 8 | data);
      state_ = kIdle;  // further data bytes of the transfer are ignored
      return ApiSuccess;
    default:
      return ApiFailed;  // a write inside a read
  }
}

std::uint32_t Device::readStep(std::uint8_t* out, bool /*start*/, bool /*stop*/) {
  const std::uint16_t value = registers_[pointer_];
  switch (state_) {
    case kIdle:
      return ApiSuccess;
    case kFirstRead:
      if (!out) {
        state_ = kIdle;
      } else {
        *out = static_cast<std::uint8_t>(value >> 8);
        state_ = kSecondRead;
      }
      return ApiSuccess;
    case kSecondRead:
      if (out) *out = static_cast<std::uint8_t>(value);
      state_ = kIdle;
      return ApiSuccess;
    default:
      return ApiFailed;
  }
}

bool Device::drivesNextRead() const {
  std::lock_guard lock(mutex_);
  return state_ == kFirstRead || state_ == kSecondRead;
}

pugi::xml_node Device::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = appendDevice(parent, "TMP112", hexAddress(address_));
  if (!device) return device;
  pugi::xml_node dump = device.append_child("MemoryDump");
  for (int i = 0; i < kRegisterCount; ++i) {
    pugi::xml_node reg = appendTextElement(dump, "Register", binaryDigits(registers_[i], 16));
    xpugi::appendAttribute(reg, "Name", kRegisters[i].name);
  }
  return device;
}

}  // namespace korva_api_sim::tmp112
