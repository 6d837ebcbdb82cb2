// The TMP112 temperature sensor: a pointer byte selects one of its four
// 16-bit registers, two data bytes after the pointer (high byte first) set
// it, and a read gives it high byte first. The temperature register is
// read only and reports 25 degrees C; there is no conversion and no alert
// output.
#pragma once
#include <cstdint>

#include "sim_chips/PointerRegisterSensor.h"

namespace korva_api_sim::tmp112 {

class Device : public PointerRegisterSensor {
 public:
  static constexpr int kRegisterCount = 4;
  static constexpr int kConfiguration = 1;

  // Described as "TMP112".
  explicit Device(std::uint8_t address);

 protected:
  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) override;

 private:
  enum : std::int32_t { kHighData = 5, kLowData = 6 };

  std::uint8_t highByte_ = 0;
};

}  // namespace korva_api_sim::tmp112
