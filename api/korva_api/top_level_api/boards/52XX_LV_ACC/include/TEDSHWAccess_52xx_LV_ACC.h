// The TEDS hardware access of the 52xx LV ACC boards ("Teds_52XX_LV_ACC"):
// each channel's DS2482 (0x30) sits behind its port of the PCA9546 on the
// bus 0x40000 (0xE0 for AI0..AI3, 0xE2 for AI4 and AI5). Preparing selects
// that port; an IEPE channel is first switched to the input type
// "IEPETEDSScan" (the current source off, the TEDS line on the input) and
// updated, and given 20 ms to settle. Restoring switches it back, or
// releases the port.
#pragma once
#include <cstdint>

#include "TEDSHWAccess.h"

namespace teds {

class TEDSHWAccess_52xx_LV_ACC : public TEDSHWAccessCommon {
 public:
  TEDSHWAccess_52xx_LV_ACC() = default;
  explicit TEDSHWAccess_52xx_LV_ACC(int) {}

  static constexpr std::uint32_t kSettleMs = 20;

  // 120012 for a channel beyond AI5, nothing done. An IEPE channel: 100010
  // without the board's AI updater (the input type put back); a failing
  // scan update is answered and leaves the channel switched for
  // restoreHardware. Else the port selection's result; when it fails an
  // IEPE channel is switched back before the code is answered.
  int prepareHardware(std::uint32_t board, std::uint32_t channel) override;
  // A switched IEPE channel: its input type back and the update's result
  // (the update releases the port itself); 100010 without the AI updater.
  // Any other: the port release's result.
  int restoreHardware(std::uint32_t board, std::uint32_t channel) override;
  // The bus of the channel's multiplexer, 0x40000; 0 beyond AI5.
  std::int32_t getI2CBusMask(std::uint32_t board, std::uint32_t channel) override;
  std::int32_t getBusMask(std::uint32_t board, std::uint32_t channel) { return getI2CBusMask(board, channel); }

 private:
  // Puts the saved input type back and updates the channel.
  int switchBack(std::uint32_t board, std::uint32_t channel);

  bool m_iepeSwitched = false;
  std::int32_t m_savedInputType = -1;
};

}  // namespace teds
