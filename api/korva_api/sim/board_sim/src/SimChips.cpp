/*
 * Simulates I2C chips byte by byte. RegisterChip matches the address, tracks whether it is
 * selected and for which direction, and passes accepted bytes to the hooks onStart, onWrite and
 * onRead, which the chips override to interpret their own frames. The hooks run with the chip's
 * mutex already held and so use the members directly. The multiplexer forwards bytes that are not
 * its own to the chips behind its enabled channels, and the 1-Wire bridge keeps a list of devices
 * for each channel.
 */
#include "board_sim/SimChips.h"

#include <fmt/format.h>

#include "ApiReturnCode.h"
#include "board_sim/OneWireDevices.h"

namespace korva_api_sim {

RegisterChip::RegisterChip(std::string partNumber, std::uint8_t address)
    : partNumber_(std::move(partNumber)), address_(address) {}

void RegisterChip::describe(pugi::xml_node parent) {
  std::lock_guard lock(mutex_);
  pugi::xml_node device = parent.append_child("Device");
  device.append_attribute("PartNumber") = partNumber_.c_str();
  device.append_attribute("Address") = fmt::format("0x{:02x}", address_).c_str();
}

void RegisterChip::reset(std::uint8_t address) {
  std::lock_guard lock(mutex_);
  address_ = address;
  selected_ = reading_ = pointerSet_ = false;
  pointer_ = 0;
  registers_.fill(0);
  // Runs last and still under the lock, so a derived chip can set its own power-on values over the
  // cleared base state.
  onReset();
}

std::uint8_t RegisterChip::address() const {
  std::lock_guard lock(mutex_);
  return address_;
}

std::uint8_t RegisterChip::registerValue(std::uint8_t index) const {
  std::lock_guard lock(mutex_);
  return registers_[index];
}

// A byte with start set is an address byte: seven address bits, then the direction in bit 0. For a
// chip at 0x50, 0xA0 selects it for writing and 0xA1 for reading. ApiFailed says only that this
// chip took no part in the byte, which the multiplexer uses to decide about forwarding.
std::uint32_t RegisterChip::writeByte(std::uint8_t data, bool start, bool stop) {
  std::lock_guard lock(mutex_);
  bool tookPart = false;
  if (start) {
    selected_ = (data >> 1) == address_;
    reading_ = (data & 1) != 0;
    // Runs for write addresses only, so a read address leaves the register pointer where the write
    // before it put it.
    if (selected_ && !reading_) onStart();
    tookPart = selected_;
  } else if (selected_ && !reading_) {
    onWrite(data);
    tookPart = true;
  }
  // Deselects after the byte is handled, so a data byte that carries the stop still counts.
  if (stop) selected_ = false;
  return tookPart ? ApiSuccess : ApiFailed;
}

std::uint32_t RegisterChip::readByte(std::uint8_t& out, bool /*start*/, bool stop) {
  std::lock_guard lock(mutex_);
  const bool tookPart = selected_ && reading_;
  // A chip that is not being read leaves the caller's byte untouched.
  if (tookPart) out = onRead();
  if (stop) selected_ = false;
  return tookPart ? ApiSuccess : ApiFailed;
}

// The first byte sets the register pointer, the following ones are stored with the pointer moving
// on. The bytes 0x10, 0xAA, 0xBB put 0xAA into register 0x10 and 0xBB into 0x11.
void RegisterChip::onWrite(std::uint8_t data) {
  if (!pointerSet_) {
    pointer_ = data;
    pointerSet_ = true;
    return;
  }
  registers_[pointer_++] = data;
}

std::uint8_t RegisterChip::onRead() { return registers_[pointer_++]; }

void cy22150::Device::setReferenceFrequency(std::uint32_t hz) {
  std::lock_guard lock(mutex_);
  referenceHz_ = hz;
}

std::uint32_t cy22150::Device::referenceFrequency() const {
  std::lock_guard lock(mutex_);
  return referenceHz_;
}

// --- DAC ---

std::uint16_t dac7678::Device::code(std::uint32_t channel) const {
  std::lock_guard lock(mutex_);
  // A channel that does not exist reads as 0.
  return channel < dac_.size() ? dac_[channel] : 0;
}

void dac7678::Device::describe(pugi::xml_node parent) {
  RegisterChip::describe(parent);
  // The base method has just appended this chip's element as the last child, so nothing may be
  // added to the parent in between.
  pugi::xml_node self = parent.last_child();
  std::lock_guard lock(mutex_);
  for (std::uint32_t c = 0; c < dac_.size(); ++c) {
    pugi::xml_node ch = self.append_child("Channel");
    ch.append_attribute("Index") = c;
    ch.append_attribute("Code") = dac_[c];
    ch.append_attribute("Input") = input_[c];
  }
}

void dac7678::Device::onReset() {
  frameBytes_ = 0;
  input_.fill(0);
  dac_.fill(0);
}

// Collects three bytes and then executes them. The count returns to 0 each time, so one transfer
// may carry several commands in a row.
void dac7678::Device::onWrite(std::uint8_t data) {
  frame_[frameBytes_++] = data;
  if (frameBytes_ < 3) return;
  frameBytes_ = 0;
  execute();
}

// The first byte holds the command in its high and the channel in its low four bits; the next two
// hold a 12-bit value aligned to the left. The frame 0x32, 0xAB, 0xC0 is command 3 for channel 2
// with the value 0xABC, which goes to both the input register and the output.
void dac7678::Device::execute() {
  const std::uint32_t command = frame_[0] >> 4;
  const std::uint32_t channel = frame_[0] & 0x0Fu;
  // Other commands and the channels 8 to 14 change nothing.
  if (command > 3 || (channel > 7 && channel != 0x0F)) return;
  const auto value = static_cast<std::uint16_t>(frame_[1] << 4 | frame_[2] >> 4);
  // Channel 15 addresses all eight channels at once.
  const std::uint32_t first = channel == 0x0F ? 0 : channel;
  const std::uint32_t last = channel == 0x0F ? 7 : channel;
  for (std::uint32_t c = first; c <= last; ++c) {
    if (command != 1) input_[c] = value;  // 1 updates from the input register
    if (command == 1 || command == 3) dac_[c] = input_[c];
  }
  // Command 2 stores one input but updates all outputs, so values written earlier with command 0
  // take effect here together.
  if (command == 2) dac_ = input_;
}

// --- potentiometer ---

std::uint8_t ad5245::Device::wiper() const {
  std::lock_guard lock(mutex_);
  return wiper_;
}

bool ad5245::Device::shutDown() const {
  std::lock_guard lock(mutex_);
  return shutDown_;
}

void ad5245::Device::describe(pugi::xml_node parent) {
  RegisterChip::describe(parent);
  pugi::xml_node self = parent.last_child();
  std::lock_guard lock(mutex_);
  self.append_child("Wiper").text() = static_cast<unsigned>(wiper_);
  if (shutDown_) self.append_child("Shutdown").text() = 1;
}

void ad5245::Device::onReset() {
  frameBytes_ = 0;
  wiperHeld_ = false;
  wiper_ = kMidScale;
  shutDown_ = false;
}

void ad5245::Device::onWrite(std::uint8_t data) {
  // Bytes after the wiper byte of a frame are not taken.
  const int index = frameBytes_ < 2 ? frameBytes_++ : 2;
  if (index == 0) {
    shutDown_ = (data & kShutdown) != 0;
    // With the reset bit set, the wiper goes to mid scale and the wiper byte of the same frame is
    // ignored. The next instruction byte decides anew.
    wiperHeld_ = (data & kReset) != 0;
    if (wiperHeld_) wiper_ = kMidScale;
  } else if (index == 1 && !wiperHeld_) {
    wiper_ = data;
  }
}

// --- multiplexer ---

void pca9546::Device::attachChannel(std::uint32_t channel, std::shared_ptr<IfI2CDevice> chip) {
  std::lock_guard lock(mutex_);
  // Null chips are refused here, so the loops that forward bytes need no check of their own.
  if (channel < channels_.size() && chip) channels_[channel].push_back(std::move(chip));
}

std::vector<std::shared_ptr<IfI2CDevice>> pca9546::Device::channel(std::uint32_t channel) const {
  std::lock_guard lock(mutex_);
  return channel < channels_.size() ? channels_[channel] : std::vector<std::shared_ptr<IfI2CDevice>>{};
}

// Returns copies of the pointers, so the bytes are forwarded without this mutex held and the chips
// stay alive meanwhile, even if the lists change.
std::vector<std::shared_ptr<IfI2CDevice>> pca9546::Device::enabledChips() const {
  std::lock_guard lock(mutex_);
  std::vector<std::shared_ptr<IfI2CDevice>> chips;
  for (std::size_t c = 0; c < channels_.size(); ++c) {
    // Bit c enables channel c: a control value of 0x05 gives the chips of channels 0 and 2, in
    // that order.
    if (control_ & (1u << c)) chips.insert(chips.end(), channels_[c].begin(), channels_[c].end());
  }
  return chips;
}

void pca9546::Device::describe(pugi::xml_node parent) {
  RegisterChip::describe(parent);
  pugi::xml_node self = parent.last_child();
  for (std::uint32_t c = 0; c < 4; ++c) {
    pugi::xml_node ch = self.append_child("Channel");
    ch.append_attribute("Index") = c;
    // channel() takes the lock itself, so it is not held here while the chips describe themselves.
    for (const auto& chip : channel(c)) chip->describe(ch);
  }
}

std::uint32_t pca9546::Device::writeByte(std::uint8_t data, bool start, bool stop) {
  const std::uint32_t own = RegisterChip::writeByte(data, start, stop);
  // The chips behind the enabled channels see every byte of a transfer that
  // is not the multiplexer's own; their own address matching decides.
  if (own != ApiSuccess) {
    for (const auto& chip : enabledChips()) chip->writeByte(data, start, stop);
  }
  return own;
}

std::uint32_t pca9546::Device::readByte(std::uint8_t& out, bool start, bool stop) {
  const std::uint32_t own = RegisterChip::readByte(out, start, stop);
  if (own != ApiSuccess) {
    // A RegisterChip writes the byte only if it was addressed for reading, so the same variable
    // can be handed to each chip in turn.
    for (const auto& chip : enabledChips()) chip->readByte(out, start, stop);
  }
  return own;
}

// Each data byte replaces the whole mask, so the last one of a transfer counts.
void pca9546::Device::onWrite(std::uint8_t data) { control_ = data & 0x0F; }
std::uint8_t pca9546::Device::onRead() { return control_; }

// --- 1-Wire bridge ---

ds2482::Device::Device(std::uint8_t address, std::uint32_t channels)
    : RegisterChip(channels > 1 ? "DS2482-800" : "DS2482-100", address), oneWire_(channels) {}

// Replaces the first device of the channel and keeps any others, unlike addOneWireDevice, which
// appends. A null device or a channel that does not exist is ignored.
void ds2482::Device::attach(std::uint32_t channel, std::shared_ptr<IfOWDevice> device) {
  std::lock_guard lock(mutex_);
  if (channel >= oneWire_.size() || !device) return;
  auto& devices = oneWire_[channel];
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
  return channel < oneWire_.size() ? oneWire_[channel] : std::vector<std::shared_ptr<IfOWDevice>>{};
}

std::uint32_t ds2482::Device::channelCount() const {
  std::lock_guard lock(mutex_);
  return static_cast<std::uint32_t>(oneWire_.size());
}

void ds2482::Device::describe(pugi::xml_node parent) {
  RegisterChip::describe(parent);
  pugi::xml_node self = parent.last_child();
  const std::uint32_t count = channelCount();
  for (std::uint32_t c = 0; c < count; ++c) {
    pugi::xml_node ch = self.append_child("OneWireChannel");
    ch.append_attribute("Index") = c;
    for (const auto& device : devicesOn(c)) {
      pugi::xml_node d = ch.append_child("OneWireDevice");
      d.append_attribute("PartNumber") = device->partNumber().c_str();
      std::string rom;
      for (std::uint8_t b : device->registrationNumber()) rom += fmt::format("{:02X}", b);
      d.append_attribute("ROM") = rom.c_str();
    }
  }
}

}  // namespace korva_api_sim

// --- EEPROM ---

I2CDevice_24LCXX::I2CDevice_24LCXX() : RegisterChip("24LCXX", 0x50) {}

// A size of 0 is refused and leaves the old memory in place. Any other size erases the contents,
// even if it equals the present one.
bool I2CDevice_24LCXX::setSize(std::size_t bytes) {
  if (bytes == 0) return false;
  std::lock_guard lock(mutex_);
  memory_.assign(bytes, 0);
  cursor_ = 0;
  return true;
}

std::size_t I2CDevice_24LCXX::size() const {
  std::lock_guard lock(mutex_);
  return memory_.size();
}

std::vector<std::uint8_t> I2CDevice_24LCXX::memory() const {
  std::lock_guard lock(mutex_);
  return memory_;
}

// The first two bytes are the address, high byte first: 0x01, 0x20 sets the cursor to 0x0120. The
// bytes after them are data.
void I2CDevice_24LCXX::onWrite(std::uint8_t data) {
  if (addressBytes_ < 2) {
    cursor_ = addressBytes_ == 0 ? std::uint32_t{data} << 8 : (cursor_ | data);
    ++addressBytes_;
    return;
  }
  if (memory_.empty()) return;
  // Addresses beyond the end wrap around: with 256 bytes, 0x0120 lands on 0x20.
  memory_[cursor_ % memory_.size()] = data;
  cursor_ = static_cast<std::uint32_t>((cursor_ + 1) % memory_.size());
}

// Continues at the cursor that the last write or read left, wrapping at the end. Without a memory
// size it reads 0xFF.
std::uint8_t I2CDevice_24LCXX::onRead() {
  if (memory_.empty()) return 0xFF;
  const std::uint8_t value = memory_[cursor_ % memory_.size()];
  cursor_ = static_cast<std::uint32_t>((cursor_ + 1) % memory_.size());
  return value;
}
