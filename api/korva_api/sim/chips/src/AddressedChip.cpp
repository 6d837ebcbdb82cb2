/*
 * Runs the address phase of an I2C transfer and hands the data bytes to the chip's own onStart,
 * onWrite and onRead. A START with a matching address sets state_ to writing or reading. Later
 * bytes follow state_ until another START or setAddress changes it.
 */
#include "sim_chips/AddressedChip.h"

#include "ApiReturnCode.h"
#include "sim_chips/ChipText.h"

namespace korva_api_sim {

pugi::xml_node AddressedChip::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = appendDevice(parent, partNumber_, hexAddress(address_));
  if (device) describeContent(device);
  return device;
}

bool AddressedChip::setAddress(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  address_ = address;
  state_ = kIdle;
  onReset();
  return true;
}

std::uint32_t AddressedChip::writeStep(std::uint8_t data, bool start, bool stop) {
  if (start && !stop) {
    // A (repeated) START: the transfer is this chip's when it carries its
    // address.
    if ((data >> 1) != address_) {
      state_ = kIdle;
      return ApiSuccess;
    }
    if (data & 1) {
      if (!readable()) return ApiFailed;
      state_ = kReading;
    } else {
      state_ = kWriting;
      onStart();
    }
    return ApiSuccess;
  }
  if (state_ == kReading) return ApiFailed;
  // In idle the byte is meant for another chip, so it is accepted without effect.
  if (state_ == kWriting) onWrite(data);
  return ApiSuccess;
}

std::uint32_t AddressedChip::readStep(std::uint8_t* out, bool /*start*/, bool /*stop*/) {
  std::uint32_t answer = ApiSuccess;
  if (state_ == kReading) {
    const std::uint8_t value = onRead();
    if (out) *out = value;
  } else if (state_ == kWriting) {
    answer = ApiFailed;
  }
  return answer;
}

bool AddressedChip::drivesNextRead() const {
  std::lock_guard lock(mutex_);
  return state_ == kReading;
}

}  // namespace korva_api_sim
