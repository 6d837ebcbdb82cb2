// The CY22150 clock generator and the DS2482 I2C-to-1-Wire bridge, as far
// as the board layout needs them until their own protocols are modelled:
// a 256-byte register file behind a register pointer that the first data
// byte of a write transfer sets; reads run on from the pointer. The bridge
// holds the 1-Wire devices of its channels.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "sim_chips/AddressedChip.h"
#include "sim_chips/OneWire.h"

namespace korva_api_sim {

class RegisterFileChip : public AddressedChip {
 public:
  std::uint8_t registerValue(std::uint8_t index) const;

 protected:
  using AddressedChip::AddressedChip;
  void onReset() override;
  void onStart() override { pointerSet_ = false; }
  void onWrite(std::uint8_t data) override;
  bool readable() const override { return true; }
  std::uint8_t onRead() override { return registers_[pointer_++]; }

 private:
  bool pointerSet_ = false;
  std::uint8_t pointer_ = 0;
  std::array<std::uint8_t, 256> registers_{};
};

namespace cy22150 {
class Device : public RegisterFileChip {
 public:
  explicit Device(std::uint8_t address) : RegisterFileChip("CY22150", address) {}
  void setReferenceFrequency(std::uint32_t hz);
  std::uint32_t referenceFrequency() const;

 private:
  std::uint32_t referenceHz_ = 0;
};
}  // namespace cy22150

namespace ds2482 {
// 1 (DS2482-100) or 8 (DS2482-800) channels.
class Device : public RegisterFileChip, public IfOWMaster {
 public:
  Device(std::uint8_t address, std::uint32_t channels);
  void attach(std::uint32_t channel, std::shared_ptr<IfOWDevice> device) override;
  void detachAll(std::uint32_t channel) override;
  void addOneWireDevice(std::uint32_t channel, std::shared_ptr<IfOWDevice> device);
  std::vector<std::shared_ptr<IfOWDevice>> devicesOn(std::uint32_t channel) const override;
  std::uint32_t channelCount() const override;

 protected:
  // <OneWireChannel Index="n"> with <OneWireDevice PartNumber=".." ROM="..">.
  void describeContent(pugi::xml_node device) const override;

 private:
  std::vector<std::vector<std::shared_ptr<IfOWDevice>>> oneWire_;
};
}  // namespace ds2482

}  // namespace korva_api_sim
