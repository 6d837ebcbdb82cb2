// The LM73 temperature sensor: a pointer register selects one of five
// registers, a write after the pointer byte sets the register to that one
// byte, and a read gives a 16-bit register high byte first. It reports
// 25 degrees C until its temperature register is written over the bus;
// there is no conversion and no alert output.
#pragma once
#include <cstdint>

#include "sim_chips/PointerRegisterSensor.h"

namespace korva_api_sim::lm73 {

class Device : public PointerRegisterSensor {
 public:
  static constexpr int kRegisterCount = 5;

  // Described as "LM73".
  explicit Device(std::uint8_t address);

 protected:
  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) override;

 private:
  enum : std::int32_t { kData = 5 };
};

}  // namespace korva_api_sim::lm73
