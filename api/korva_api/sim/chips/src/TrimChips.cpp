// The DAC7678 and AD5245 models: the output codes and potentiometer wipers
// the 4130 LV family's trims and calibration write.
#include <string>

#include "sim_chips/Ad5245.h"
#include "sim_chips/ChipText.h"
#include "sim_chips/Dac7678.h"
#include "xpugi/text.h"

namespace korva_api_sim {

// A channel past the last reads as 0.
std::uint16_t dac7678::Device::code(std::uint32_t channel) const {
  std::lock_guard lock(mutex_);
  return channel < dac_.size() ? dac_[channel] : 0;
}

void dac7678::Device::describeContent(pugi::xml_node device) const {
  for (std::uint32_t c = 0; c < dac_.size(); ++c) {
    pugi::xml_node channel = device.append_child("Channel");
    xpugi::appendAttribute(channel, "Index", std::to_string(c));
    xpugi::appendAttribute(channel, "Code", std::to_string(dac_[c]));
    xpugi::appendAttribute(channel, "Input", std::to_string(input_[c]));
  }
}

void dac7678::Device::onReset() {
  frameBytes_ = 0;
  input_.fill(0);
  dac_.fill(0);
}

void dac7678::Device::onWrite(std::uint8_t data) {
  frame_[frameBytes_++] = data;
  if (frameBytes_ < 3) return;
  // Cleared before execution, so a fourth byte without a new address starts another three-byte
  // frame.
  frameBytes_ = 0;
  execute();
}

// Commands 0, 2 and 3 load the input register; 1 and 3 copy it to the channel's output, 2 updates
// every output. The bytes 0x32, 0xAB, 0xCD put 0xABC into input and output of channel 2.
void dac7678::Device::execute() {
  const std::uint32_t command = frame_[0] >> 4;
  const std::uint32_t channel = frame_[0] & 0x0Fu;
  // Channels 8 to 14 and commands above 3 change nothing.
  if (command > 3 || (channel > 7 && channel != 0x0F)) return;
  const auto value = static_cast<std::uint16_t>(frame_[1] << 4 | frame_[2] >> 4);
  const std::uint32_t first = channel == 0x0F ? 0 : channel;
  const std::uint32_t last = channel == 0x0F ? 7 : channel;
  for (std::uint32_t c = first; c <= last; ++c) {
    if (command != 1) input_[c] = value;  // 1 updates from the input register
    if (command == 1 || command == 3) dac_[c] = input_[c];
  }
  // Must follow the loop, so the value just loaded reaches the outputs along with inputs loaded
  // earlier.
  if (command == 2) dac_ = input_;
}

std::uint8_t ad5245::Device::wiper() const {
  std::lock_guard lock(mutex_);
  return wiper_;
}

bool ad5245::Device::shutDown() const {
  std::lock_guard lock(mutex_);
  return shutDown_;
}

void ad5245::Device::describeContent(pugi::xml_node device) const {
  appendTextElement(device, "Wiper", std::to_string(wiper_));
  if (shutDown_) appendTextElement(device, "Shutdown", "1");
}

void ad5245::Device::onReset() {
  frameBytes_ = 0;
  wiperHeld_ = false;
  wiper_ = kMidScale;
  shutDown_ = false;
}

// The first byte of a frame carries the flags, the second the wiper position. Shutdown is only
// recorded: it neither moves the wiper nor blocks a new position.
void ad5245::Device::onWrite(std::uint8_t data) {
  // Bytes after the wiper byte of a frame are not taken.
  const int index = frameBytes_ < 2 ? frameBytes_++ : 2;
  if (index == 0) {
    shutDown_ = (data & kShutdown) != 0;
    wiperHeld_ = (data & kReset) != 0;
    // The hold makes the frame's second byte ineffective, so the wiper stays at mid-scale until a
    // later first byte clears the flag.
    if (wiperHeld_) wiper_ = kMidScale;
  } else if (index == 1 && !wiperHeld_) {
    wiper_ = data;
  }
}

}  // namespace korva_api_sim
