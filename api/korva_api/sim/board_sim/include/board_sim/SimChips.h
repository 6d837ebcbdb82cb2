// The chip models behind a simulated board's I2C buses, as far as the board
// layout needs them: each chip takes part in a transfer when the first byte
// after START carries its address, keeps a small register file behind a
// register pointer, and describes itself. The bus multiplexer passes
// transfers on to the chips of its enabled channels; the 1-Wire bridge holds
// the 1-Wire devices of its channels; the DAC7678 keeps its channel codes,
// the AD5245 its wiper, and the I/O expanders (IoExpanders.h) their
// register groups. The other
// chips' own protocols (PLL programming, 1-Wire commands) are not modelled.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <pugixml.hpp>
#include <string>
#include <vector>

// A simulated I2C chip. Every operation holds the chip's own mutex.
class IfI2CDevice {
 public:
  virtual ~IfI2CDevice() = default;
  // Appends <Device PartNumber=".." Address="0x..">.
  virtual void describe(pugi::xml_node parent) = 0;
  // Stores the 7-bit address and returns to the power-on state.
  virtual void reset(std::uint8_t address) = 0;
  virtual std::uint8_t address() const = 0;
  // 512 when the chip takes part in the transfer, else 513.
  virtual std::uint32_t writeByte(std::uint8_t data, bool start, bool stop) = 0;
  // A chip that does not take part leaves `out` unchanged.
  virtual std::uint32_t readByte(std::uint8_t& out, bool start, bool stop) = 0;
};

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

namespace korva_api_sim {

// Address matching, direction, and a 256-byte register file behind a
// register pointer set by the first written data byte.
class RegisterChip : public IfI2CDevice {
 public:
  RegisterChip(std::string partNumber, std::uint8_t address);
  void describe(pugi::xml_node parent) override;
  void reset(std::uint8_t address) override;
  std::uint8_t address() const override;
  std::uint32_t writeByte(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readByte(std::uint8_t& out, bool start, bool stop) override;
  const std::string& partNumber() const { return partNumber_; }
  // Register content as the host would see it (for the board's own checks).
  std::uint8_t registerValue(std::uint8_t index) const;

 protected:
  // Called with the mutex held, for addressed chips only.
  virtual void onWrite(std::uint8_t data);
  virtual std::uint8_t onRead();
  virtual void onReset() {}
  // A write transfer addressed to this chip begins.
  virtual void onStart() { pointerSet_ = false; }

  mutable std::mutex mutex_;
  std::string partNumber_;
  std::uint8_t address_ = 0;
  bool selected_ = false;
  bool reading_ = false;
  bool pointerSet_ = false;
  std::uint8_t pointer_ = 0;
  std::array<std::uint8_t, 256> registers_{};
};

#define KORVA_SIM_REGISTER_CHIP(ns, part)                                  \
  namespace ns {                                                           \
  class Device : public RegisterChip {                                     \
   public:                                                                 \
    explicit Device(std::uint8_t address) : RegisterChip(part, address) {} \
  };                                                                       \
  }
KORVA_SIM_REGISTER_CHIP(lm73, "LM73")
KORVA_SIM_REGISTER_CHIP(ad5627r, "AD5627R")
KORVA_SIM_REGISTER_CHIP(ad5667, "AD5667")
KORVA_SIM_REGISTER_CHIP(tpl0401x, "TPL0401")
KORVA_SIM_REGISTER_CHIP(ak4452, "AK4452")
#undef KORVA_SIM_REGISTER_CHIP

namespace mcp4725 {
class Device : public RegisterChip {
 public:
  Device(std::uint8_t address, std::uint8_t setting) : RegisterChip("MCP4725", address), setting_(setting) {}
  std::uint8_t setting() const { return setting_; }

 private:
  std::uint8_t setting_;
};
}  // namespace mcp4725

namespace dac7678 {
// Eight 12-bit channels, each with an input and a DAC register. A frame is
// the command byte (command in bits 7..4, channel in bits 3..0, 0xF for
// all) and two data bytes holding the code left-aligned. Commands 0 (load
// input), 1 (update from input), 2 (load input, update all) and 3 (load and
// update) are kept; power, reference and the rest are taken and ignored.
class Device : public RegisterChip {
 public:
  explicit Device(std::uint8_t address) : RegisterChip("DAC7678", address) {}
  // The DAC register (the output code) of channel 0..7.
  std::uint16_t code(std::uint32_t channel) const;
  // Adds <Channel Index="n" Code="c" Input="i"/> for the eight channels.
  void describe(pugi::xml_node parent) override;

 protected:
  void onWrite(std::uint8_t data) override;
  void onReset() override;
  void onStart() override { frameBytes_ = 0; }

 private:
  void execute();
  std::array<std::uint8_t, 3> frame_{};
  int frameBytes_ = 0;
  std::array<std::uint16_t, 8> input_{};
  std::array<std::uint16_t, 8> dac_{};
};
}  // namespace dac7678

namespace ad5245 {
// The 256-step digital potentiometer: a write frame is the instruction
// byte, then the wiper byte; a read returns the wiper. Instruction bit 6
// (RS) sets the wiper to mid-scale and the frame's wiper byte is then not
// taken; bit 5 (SD) shuts the potentiometer down while it is set, keeping
// the wiper. Power-on: wiper 128, not shut down.
class Device : public RegisterChip {
 public:
  static constexpr std::uint8_t kMidScale = 128;
  static constexpr std::uint8_t kReset = 0x40;
  static constexpr std::uint8_t kShutdown = 0x20;

  explicit Device(std::uint8_t address) : RegisterChip("AD5245", address) {}
  std::uint8_t wiper() const;
  bool shutDown() const;
  // Adds <Wiper>n</Wiper> (decimal), and <Shutdown>1</Shutdown> while shut
  // down.
  void describe(pugi::xml_node parent) override;

 protected:
  void onWrite(std::uint8_t data) override;
  std::uint8_t onRead() override { return wiper_; }
  void onReset() override;
  void onStart() override { frameBytes_ = 0; }

 private:
  int frameBytes_ = 0;
  bool wiperHeld_ = false;  // the frame's instruction reset the wiper
  std::uint8_t wiper_ = kMidScale;
  bool shutDown_ = false;
};
}  // namespace ad5245

namespace cy22150 {
class Device : public RegisterChip {
 public:
  explicit Device(std::uint8_t address) : RegisterChip("CY22150", address) {}
  void setReferenceFrequency(std::uint32_t hz);
  std::uint32_t referenceFrequency() const;

 private:
  std::uint32_t referenceHz_ = 0;
};
}  // namespace cy22150

namespace pca9546 {
// Four downstream channels; the control register (one bit per channel)
// chooses which channels see the transfers not addressed to the
// multiplexer itself.
class Device : public RegisterChip {
 public:
  explicit Device(std::uint8_t address) : RegisterChip("PCA9546", address) {}
  void attachChannel(std::uint32_t channel, std::shared_ptr<IfI2CDevice> chip);
  std::vector<std::shared_ptr<IfI2CDevice>> channel(std::uint32_t channel) const;
  void describe(pugi::xml_node parent) override;
  std::uint32_t writeByte(std::uint8_t data, bool start, bool stop) override;
  std::uint32_t readByte(std::uint8_t& out, bool start, bool stop) override;

 protected:
  void onWrite(std::uint8_t data) override;
  std::uint8_t onRead() override;
  void onReset() override { control_ = 0; }

 private:
  std::vector<std::shared_ptr<IfI2CDevice>> enabledChips() const;
  std::array<std::vector<std::shared_ptr<IfI2CDevice>>, 4> channels_;
  std::uint8_t control_ = 0;
};
}  // namespace pca9546

namespace ds2482 {
// I2C to 1-Wire bridge with 1 (DS2482-100) or 8 (DS2482-800) channels.
class Device : public RegisterChip, public IfOWMaster {
 public:
  Device(std::uint8_t address, std::uint32_t channels);
  void attach(std::uint32_t channel, std::shared_ptr<IfOWDevice> device) override;
  void detachAll(std::uint32_t channel) override;
  void addOneWireDevice(std::uint32_t channel, std::shared_ptr<IfOWDevice> device);
  std::vector<std::shared_ptr<IfOWDevice>> devicesOn(std::uint32_t channel) const override;
  std::uint32_t channelCount() const override;
  void describe(pugi::xml_node parent) override;

 private:
  std::vector<std::vector<std::shared_ptr<IfOWDevice>>> oneWire_;
};
}  // namespace ds2482

}  // namespace korva_api_sim

// The 24LCxx serial EEPROM: two address bytes, then data; the address
// wraps at the memory size.
class I2CDevice_24LCXX : public korva_api_sim::RegisterChip {
 public:
  I2CDevice_24LCXX();
  // A new zeroed memory of that size; 0 is refused (false).
  bool setSize(std::size_t bytes);
  std::size_t size() const;
  std::vector<std::uint8_t> memory() const;

 protected:
  void onWrite(std::uint8_t data) override;
  std::uint8_t onRead() override;
  void onReset() override { addressBytes_ = 0; }
  void onStart() override { addressBytes_ = 0; }

 private:
  std::vector<std::uint8_t> memory_;
  std::uint32_t cursor_ = 0;
  int addressBytes_ = 0;
};

// The I/O expanders have their own transaction machine.
#include "board_sim/IoExpanders.h"  // IWYU pragma: export
