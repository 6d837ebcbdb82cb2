// The interfaces between a simulated 1-Wire bridge and the 1-Wire devices
// on its channels.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// A 1-Wire device: its 64-bit registration number (family code, 48-bit
// serial least significant byte first, Maxim CRC-8).
class IfOWDevice {
 public:
  virtual ~IfOWDevice() = default;
  virtual std::string partNumber() const = 0;
  virtual std::array<std::uint8_t, 8> registrationNumber() const = 0;
};

// The 1-Wire master side of a bridge.
class IfOWMaster {
 public:
  virtual ~IfOWMaster() = default;
  // Makes the device the first device of the channel (replacing one).
  virtual void attach(std::uint32_t channel, std::shared_ptr<IfOWDevice> device) = 0;
  // Removes every device of the channel.
  virtual void detachAll(std::uint32_t channel) = 0;
  virtual std::vector<std::shared_ptr<IfOWDevice>> devicesOn(std::uint32_t channel) const = 0;
  virtual std::uint32_t channelCount() const = 0;
};
