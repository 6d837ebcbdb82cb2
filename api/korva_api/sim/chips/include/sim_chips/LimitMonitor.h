// The analog limit monitor of a 5212 dACC channel group (7-bit 0x21 and
// 0x22 on the buses of channels 0 and 4): a pointer byte selects one of its
// sixteen registers; an 8-bit register takes the next data byte, a 12-bit
// limit register the next two (high nibble first). Registers 4..9 hold the
// low limit, high limit and hysteresis of the positive and then the
// negative input of the group's even channel, 10..15 those of its odd one.
// There is no conversion and no alert output.
#pragma once
#include <cstdint>

#include "sim_chips/PointerRegisterSensor.h"

namespace korva_api_sim::limit_monitor {

class Device : public PointerRegisterSensor {
 public:
  static constexpr int kRegisterCount = 16;

  // Described as "LimitMonitor".
  explicit Device(std::uint8_t address);

 protected:
  std::uint32_t writeStep(std::uint8_t data, bool start, bool stop) override;

 private:
  enum : std::int32_t { kFirstData = 5, kSecondData = 6, kDone = 7 };

  std::uint8_t highByte_ = 0;
};

}  // namespace korva_api_sim::limit_monitor
