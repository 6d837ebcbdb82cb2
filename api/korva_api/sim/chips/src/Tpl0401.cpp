/*
 * Models a potentiometer whose wiper is set by an address byte, a command byte and data bytes.
 * Each accepted byte moves state_ from kIdle through kCommand to kData, where it stays until a
 * STOP or a refusal. Selecting the chip for a read is refused at the address byte.
 */
#include "sim_chips/Tpl0401.h"

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"

namespace korva_api_sim::tpl0401x {

namespace {
constexpr std::uint8_t kMidScale = 0x40;
}  // namespace

bool Device::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  // Masking out bit 4 leaves 0x2E or 0x3E, and that bit must equal variant_. A rejected address
  // leaves wiper and state untouched.
  const bool accepted =
      (address & 0x80) == 0 && (address & 0x6F) == 0x2E && static_cast<std::int32_t>(address >> 4 & 1) == variant_;
  if (!accepted) return false;
  address_ = address;
  state_ = kIdle;
  wiper_ = kMidScale;
  return true;
}

std::uint8_t Device::wiper() const {
  std::lock_guard lock(mutex_);
  return wiper_;
}

std::uint32_t Device::writeStep(std::uint8_t data, bool start, bool stop) {
  switch (state_) {
    case kIdle:
      if (start && !stop && (data >> 1) == address_) {
        if (data & 1) return ApiFailed;  // reads give no data
        state_ = kCommand;
      }
      return ApiSuccess;
    case kCommand:
      if (start) return ApiFailed;
      command_ = data;
      state_ = kData;
      return ApiSuccess;
    default:
      if (start) return ApiFailed;
      // Further data bytes overwrite the wiper: 0xC5 stores 0x45.
      if (command_ == 0) wiper_ = data & 0x7F;
      return ApiSuccess;
  }
}

std::uint32_t Device::readStep(std::uint8_t*, bool, bool) { return ApiSuccess; }

pugi::xml_node Device::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = appendDevice(parent, variant_ == B ? "TPL0401B" : "TPL0401A", hexAddress(address_));
  if (!device) return device;
  appendTextElement(device.append_child("Registers"), "WiperResistance", std::to_string(wiper_));
  return device;
}

}  // namespace korva_api_sim::tpl0401x
