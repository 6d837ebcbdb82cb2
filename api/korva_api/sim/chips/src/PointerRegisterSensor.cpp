// The register file, the reads and the description the pointer-register
// temperature sensors share.
#include "sim_chips/PointerRegisterSensor.h"

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"
#include "xpugi/text.h"

namespace korva_api_sim {

// The registers start at zero; their power-on values from the table are loaded by setAddress.
PointerRegisterSensor::PointerRegisterSensor(std::uint8_t address, const char* partNumber,
                                             std::span<const Register> registers)
    : TransferStateChip(address), registers_(registers.size(), 0), table_(registers), partNumber_(partNumber) {}

// Acts as a power-on: an open transfer is dropped and each register returns to the value its table
// row gives.
bool PointerRegisterSensor::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  address_ = address;
  state_ = kIdle;
  for (std::size_t i = 0; i < table_.size(); ++i) registers_[i] = table_[i].powerOn;
  return true;
}

std::uint16_t PointerRegisterSensor::registerValue(int pointer) const {
  std::lock_guard lock(mutex_);
  // at() throws for a pointer outside the table, and a negative one becomes a huge index and
  // throws too.
  return registers_.at(static_cast<std::size_t>(pointer));
}

// A wide register goes out high byte first, so 0x1980 is read as 0x19 and then 0x80. A narrow one
// delivers its low byte and ends the transfer.
std::uint32_t PointerRegisterSensor::readStep(std::uint8_t* out, bool /*start*/, bool /*stop*/) {
  const bool wide = table_[pointer_].wide;
  const std::uint16_t value = registers_[pointer_];
  switch (state_) {
    case kIdle:
      // An idle sensor leaves the output alone, so it does not disturb a byte meant to come from
      // another chip.
      return ApiSuccess;
    case kFirstRead:
      // A first read without an output pointer ends the transfer, even for a wide register.
      if (!out) {
        state_ = kIdle;
      } else if (wide) {
        *out = static_cast<std::uint8_t>(value >> 8);
        state_ = kSecondRead;
      } else {
        *out = static_cast<std::uint8_t>(value);
        state_ = kIdle;
      }
      return ApiSuccess;
    case kSecondRead:
      if (out) *out = static_cast<std::uint8_t>(value);
      state_ = kIdle;
      return ApiSuccess;
    default:
      // While a pointer or data byte is expected, a read is refused and the state kept.
      return ApiFailed;
  }
}

bool PointerRegisterSensor::drivesNextRead() const {
  std::lock_guard lock(mutex_);
  return state_ == kFirstRead || state_ == kSecondRead;
}

pugi::xml_node PointerRegisterSensor::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = appendDevice(parent, partNumber_, hexAddress(address_));
  if (!device) return device;
  pugi::xml_node dump = device.append_child("MemoryDump");
  for (std::size_t i = 0; i < table_.size(); ++i) {
    // Narrow registers are also printed with 16 digits.
    pugi::xml_node reg = appendTextElement(dump, "Register", binaryDigits(registers_[i], 16));
    xpugi::appendAttribute(reg, "Name", table_[i].name);
  }
  return device;
}

// Returns true when the byte is dealt with and answer is set. False means a data byte inside an
// open transfer, which the caller must handle; answer is then untouched. With address 0x48, the
// byte 0x90 opens a pointer write and 0x91 a read.
bool PointerRegisterSensor::addressStep(std::uint8_t data, bool start, bool stop, std::uint32_t& answer) {
  const bool own = (data >> 1) == address_;
  const State opened = (data & 1) != 0 ? kFirstRead : kPointer;
  if (start && state_ != kIdle) {
    if (own) state_ = opened;
    // Inside an open transfer a foreign address is refused and the state kept, whereas an idle
    // sensor ignores it with success.
    answer = own ? ApiSuccess : ApiFailed;
    return true;
  }
  if (state_ != kIdle) return false;
  if (start && !stop && own) state_ = opened;
  answer = ApiSuccess;
  return true;
}

}  // namespace korva_api_sim
