/*
 * Models chips that consist mainly of a register file filled through a write pointer. The first
 * byte after a reset selects a register and the following ones fill registers from there on. On
 * top of this, one chip keeps a reference frequency and another a list of 1-Wire slaves per
 * channel. Public accessors take the mutex, while the reset, write and describe hooks take none
 * themselves.
 */
#include "sim_chips/RegisterFileChips.h"

#include <fmt/format.h>

#include "xpugi/text.h"

namespace korva_api_sim {

std::uint8_t RegisterFileChip::registerValue(std::uint8_t index) const {
  std::lock_guard lock(mutex_);
  return registers_[index];
}

void RegisterFileChip::onReset() {
  pointerSet_ = false;
  pointer_ = 0;
  registers_.fill(0);
}

// The bytes 0x10, 0xAA, 0xBB store 0xAA in register 0x10 and 0xBB in 0x11.
void RegisterFileChip::onWrite(std::uint8_t data) {
  if (!pointerSet_) {
    pointer_ = data;
    pointerSet_ = true;
    return;
  }
  registers_[pointer_++] = data;
}

void cy22150::Device::setReferenceFrequency(std::uint32_t hz) {
  std::lock_guard lock(mutex_);
  referenceHz_ = hz;
}

std::uint32_t cy22150::Device::referenceFrequency() const {
  std::lock_guard lock(mutex_);
  return referenceHz_;
}

// The channel count alone decides which part name is shown.
ds2482::Device::Device(std::uint8_t address, std::uint32_t channels)
    : RegisterFileChip(channels > 1 ? "DS2482-800" : "DS2482-100", address), oneWire_(channels) {}

// Replaces only the first slave and keeps those behind it. A null device is ignored, so emptying a
// channel takes detachAll.
void ds2482::Device::attach(std::uint32_t channel, std::shared_ptr<IfOWDevice> device) {
  std::lock_guard lock(mutex_);
  if (channel >= oneWire_.size() || !device) return;
  auto& devices = oneWire_[channel];
  // front() needs an element to exist, so an empty channel gets its first slave by push_back.
  if (devices.empty()) {
    devices.push_back(std::move(device));
  } else {
    devices.front() = std::move(device);
  }
}

void ds2482::Device::detachAll(std::uint32_t channel) {
  std::lock_guard lock(mutex_);
  if (channel < oneWire_.size()) oneWire_[channel].clear();
}

void ds2482::Device::addOneWireDevice(std::uint32_t channel, std::shared_ptr<IfOWDevice> device) {
  std::lock_guard lock(mutex_);
  if (channel < oneWire_.size() && device) oneWire_[channel].push_back(std::move(device));
}

std::vector<std::shared_ptr<IfOWDevice>> ds2482::Device::devicesOn(std::uint32_t channel) const {
  std::lock_guard lock(mutex_);
  // The copy stays usable after the lock is gone; an unknown channel gives an empty list.
  return channel < oneWire_.size() ? oneWire_[channel] : std::vector<std::shared_ptr<IfOWDevice>>{};
}

std::uint32_t ds2482::Device::channelCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(oneWire_.size());
}

void ds2482::Device::describeContent(pugi::xml_node device) const {
  for (std::size_t c = 0; c < oneWire_.size(); ++c) {
    pugi::xml_node channel = device.append_child("OneWireChannel");
    xpugi::appendAttribute(channel, "Index", std::to_string(c));
    // The members can be used without a null test because attach and addOneWireDevice turn null
    // away.
    for (const auto& member : oneWire_[c]) {
      pugi::xml_node d = channel.append_child("OneWireDevice");
      xpugi::appendAttribute(d, "PartNumber", member->partNumber());
      std::string rom;
      for (std::uint8_t b : member->registrationNumber()) rom += fmt::format("{:02X}", b);
      xpugi::appendAttribute(d, "ROM", rom);
    }
  }
}

}  // namespace korva_api_sim
