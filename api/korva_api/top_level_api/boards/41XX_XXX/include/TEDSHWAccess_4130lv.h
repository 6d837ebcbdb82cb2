// The TEDS hardware access of the 4130 LV boards: one DS2482 1-Wire bridge
// on the bus 0x8000000 serves all eight AI channels, and three select lines
// on the two PCA9554 expanders of that bus route its 1-Wire line to one
// channel before each TEDS access.
#pragma once
#include <cstdint>

#include "TEDSHWAccess.h"

namespace teds {

class TEDSHWAccess_4130lv : public TEDSHWAccessCommon {
 public:
  TEDSHWAccess_4130lv() = default;
  explicit TEDSHWAccess_4130lv(int) {}

  // The bus of the bridge and of the two expanders.
  static constexpr std::int32_t kBridgeBus = 0x8000000;

  // Routes the 1-Wire line to the channel: bit 0 of the channel to bit 6 of
  // expander 1, bits 1 and 2 to bits 6 and 7 of expander 3, bit 7 of
  // expander 1 low; bits 0..5 of both (the excitation and shunt switches)
  // kept as read back. An expander whose read failed is not written. Waits
  // 5 ms for the line to settle, also after a failure. Channels outside
  // 0..7 answer 120012 without touching the bus.
  int prepareHardware(std::uint32_t boardno, std::uint32_t aichnno) override;
  // Nothing to undo: 0.
  int restoreHardware(std::uint32_t boardno, std::uint32_t aichnno) override;
  // The bridge's bus for every board and channel.
  std::int32_t getI2CBusMask(std::uint32_t boardno, std::uint32_t aichnno) override;
};

}  // namespace teds
