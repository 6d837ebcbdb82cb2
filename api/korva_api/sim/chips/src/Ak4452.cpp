/*
 * Simulates the registers of an AK4452 behind a byte-wise I2C transfer machine. A matching address
 * byte opens the transfer, the next byte sets pointer_, and the data bytes after it are stored at
 * pointer_. A repeated START can switch to reading, which goes on from the same pointer_.
 */
#include "sim_chips/Ak4452.h"

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"
#include "xpugi/text.h"

namespace korva_api_sim::ak4452 {

namespace {
struct RegisterInfo {
  const char* name;
  std::uint8_t powerOn;
};
// The index is the register address, so the order must stay as it is: registers_ and pointer_ use
// the same index.
constexpr std::array<RegisterInfo, Device::kRegisterCount> kRegisters{{
    {"Control_1", 0x0C},
    {"Control_2", 0x22},
    {"Control_3", 0x00},
    {"L1ch_ATT", 0xFF},
    {"R1ch_ATT", 0xFF},
    {"Control_4", 0x00},
    {"DSD1", 0x00},
    {"Control_5", 0x03},
    {"Sound_Control", 0x00},
    {"DSD2", 0x00},
    {"Control_6", 0x0D},
    {"Control_7", 0x0C},
    {"Control_8", 0x00},
    {"Reserved_1", 0x00},
    {"Reserved_2", 0x50},
    {"Reserved_3", 0xFF},
    {"Reserved_4", 0xFF},
}};
}  // namespace

bool Device::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  address_ = address;
  state_ = kIdle;
  // A new address also acts as a power-on, so values written before are lost.
  for (std::size_t i = 0; i < kRegisterCount; ++i) registers_[i] = kRegisters[i].powerOn;
  pointer_ = 0;
  return true;
}

std::uint8_t Device::registerValue(std::size_t index) const {
  std::lock_guard lock(mutex_);
  // An index outside the registers throws std::out_of_range.
  return registers_.at(index);
}

std::uint32_t Device::pointer() const {
  std::lock_guard lock(mutex_);
  return pointer_;
}

std::uint32_t Device::writeStep(std::uint8_t data, bool start, bool stop) {
  const std::uint32_t answer = handleWrite(data, start, stop);
  // Cleared after the byte is handled, so a data byte that carries STOP still goes to the old
  // pointer_.
  if (stop) pointer_ = 0;
  return answer;
}

std::uint32_t Device::handleWrite(std::uint8_t data, bool start, bool stop) {
  const bool own = (data >> 1) == address_;
  const bool readAddress = (data & 1) != 0;
  switch (state_) {
    case kIdle:
      if (start && !stop && own) state_ = readAddress ? kReading : kRegisterAddress;
      return ApiSuccess;
    case kRegisterAddress:
      if (start) {
        if (!own) return ApiFailed;
        state_ = kReading;
        return ApiSuccess;
      }
      // Five bits count: 0x23 selects register 3.
      pointer_ = data & 0x1Fu;
      if (pointer_ > kLastPointer) pointer_ = 0;
      state_ = kWriting;
      return ApiSuccess;
    case kWriting:
      if (start) {
        if (!own) return ApiFailed;
        state_ = readAddress ? kReading : kRegisterAddress;
        return ApiSuccess;
      }
      // A byte for an address without a stored register is dropped, but advance() still runs.
      if (pointer_ < kRegisterCount) registers_[pointer_] = data;
      advance();
      return ApiSuccess;
    default:
      return ApiFailed;  // a write inside a read
  }
}

std::uint32_t Device::readStep(std::uint8_t* out, bool /*start*/, bool /*stop*/) {
  std::uint32_t answer = ApiSuccess;
  if (state_ == kReading) {
    if (out) {
      *out = pointer_ < kRegisterCount ? registers_[pointer_] : 0x00;
      advance();
    } else {
      // A null out ends the read and leaves pointer_ where it is.
      state_ = kIdle;
    }
  } else if (state_ != kIdle) {
    answer = ApiFailed;
  }
  return answer;
}

bool Device::drivesNextRead() const {
  std::lock_guard lock(mutex_);
  return state_ == kReading;
}

pugi::xml_node Device::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = appendDevice(parent, "AK4452", hexAddress(address_));
  if (!device) return device;
  pugi::xml_node dump = device.append_child("MemoryDump");
  for (std::size_t i = 0; i < kRegisterCount; ++i) {
    // The power-on value 0x0C of Control_1 shows as 00001100.
    pugi::xml_node reg = appendTextElement(dump, "Register", binaryDigits(registers_[i], 8));
    xpugi::appendAttribute(reg, "Name", kRegisters[i].name);
  }
  return device;
}

}  // namespace korva_api_sim::ak4452
