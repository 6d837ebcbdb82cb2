// The 256-step digital potentiometer AD5245: a write frame is the
// instruction byte, then the wiper byte; a read returns the wiper.
// Instruction bit 6 (RS) sets the wiper to mid-scale and the frame's wiper
// byte is then not taken; bit 5 (SD) shuts the potentiometer down while it
// is set, keeping the wiper. Power-on: wiper 128, not shut down.
#pragma once
#include <cstdint>

#include "sim_chips/AddressedChip.h"

namespace korva_api_sim::ad5245 {

class Device : public AddressedChip {
 public:
  static constexpr std::uint8_t kMidScale = 128;
  static constexpr std::uint8_t kReset = 0x40;
  static constexpr std::uint8_t kShutdown = 0x20;

  explicit Device(std::uint8_t address) : AddressedChip("AD5245", address) {}
  std::uint8_t wiper() const;
  bool shutDown() const;

 protected:
  void onReset() override;
  void onStart() override { frameBytes_ = 0; }
  void onWrite(std::uint8_t data) override;
  bool readable() const override { return true; }
  std::uint8_t onRead() override { return wiper_; }
  // <Wiper>n</Wiper> (decimal), and <Shutdown>1</Shutdown> while shut down.
  void describeContent(pugi::xml_node device) const override;

 private:
  int frameBytes_ = 0;
  bool wiperHeld_ = false;  // the frame's instruction reset the wiper
  std::uint8_t wiper_ = kMidScale;
  bool shutDown_ = false;
};

}  // namespace korva_api_sim::ad5245
