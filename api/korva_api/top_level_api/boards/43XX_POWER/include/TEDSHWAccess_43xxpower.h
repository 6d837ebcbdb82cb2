// The TEDS hardware access of the 43xx POWER and SUB boards: a DS2482-800
// eight-channel 1-Wire bridge at 0x30 on the bus 0x10000 serves the AI
// channels; preparing a channel selects its 1-Wire channel on the bridge.
// Nothing is switched elsewhere, so nothing is restored.
#pragma once
#include <cstdint>

#include "TEDSHWAccess.h"

namespace teds {

// The POWER boards wire the sensor lines of AI0..AI3 to bridge channels
// 0..3; their other channels have no TEDS line.
class TEDSHWAccess_43xxpower : public TEDSHWAccessCommon {
 public:
  TEDSHWAccess_43xxpower() = default;
  explicit TEDSHWAccess_43xxpower(int) {}

  static constexpr std::int32_t kBridgeBus = 0x10000;
  static constexpr std::uint32_t kTedsLines = 4;

  // Selects bridge channel n for AI n (0..3); the bridge's result. Any
  // other channel answers 100010 without touching the bus: selecting
  // channel 0 for it would read AI0's sensor as its own.
  int prepareHardware(std::uint32_t board, std::uint32_t channel) override;
  std::int32_t getI2CBusMask(std::uint32_t board, std::uint32_t channel) override;
};

// The SUB boards wire AI n to bridge channel n modulo 8.
class TEDSHWAccess_43xx_sub : public TEDSHWAccessCommon {
 public:
  TEDSHWAccess_43xx_sub() = default;
  explicit TEDSHWAccess_43xx_sub(int) {}

  static constexpr std::int32_t kBridgeBus = 0x10000;

  // Selects bridge channel (channel mod 8); the bridge's result.
  int prepareHardware(std::uint32_t board, std::uint32_t channel) override;
  std::int32_t getI2CBusMask(std::uint32_t board, std::uint32_t channel) override;
};

}  // namespace teds
