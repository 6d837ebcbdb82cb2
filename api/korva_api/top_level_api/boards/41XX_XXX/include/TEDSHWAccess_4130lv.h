// The TEDS hardware access of the 4130 LV boards: one DS2482 1-Wire bridge
// on the bus 0x8000000 serves all eight AI channels, and three select lines
// on the two PCA9554 expanders of that bus route its 1-Wire line to one
// channel before each TEDS access.
#pragma once
#include <cstdint>

namespace teds {

class TEDSHWAccess_4130lv {
 public:
  // The bus of the bridge and of the two expanders.
  static constexpr std::uint32_t kBridgeBus = 0x8000000;

  // Routes the 1-Wire line to the channel: bit 0 of the channel to bit 6 of
  // expander 1, bits 1 and 2 to bits 6 and 7 of expander 3, bit 7 of
  // expander 1 low; bits 0..5 of both (the excitation and shunt switches)
  // kept as read back. An expander whose read failed is not written. Waits
  // 5 ms for the line to settle, also after a failure. Channels outside
  // 0..7 answer 120012 without touching the bus.
  int prepareHardware(int boardno, int aichnno);
  // Nothing to undo: 0.
  int restoreHardware(int boardno, int aichnno);
  // The bridge's bus for every board and channel.
  std::uint32_t oneWireBridgeBus(int boardno, int aichnno) const;
};

}  // namespace teds
