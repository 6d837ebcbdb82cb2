// The TEDS hardware access of the 43XX_MULTI boards ("Teds_43XX_MULTI"):
// every channel's DS2482 (0x30) sits on the channel's own segment behind
// its PCA9546 port. Preparing a channel selects that port; an IEPE channel
// is first switched to the input type "IEPETEDSScan" (3 V supply, no
// current source) and updated, and restoring puts its input type back.
#pragma once
#include <cstdint>

#include "TEDSHWAccess.h"

namespace teds {

class TEDSHWAccess_hsmulti : public TEDSHWAccessCommon {
 public:
  TEDSHWAccess_hsmulti() = default;
  explicit TEDSHWAccess_hsmulti(int) {}

  // 100010 without the board's AI updater; an error of the channel update
  // is answered (the channel stays in the scan state); else the port
  // selection's result. 120012 for a channel beyond the variant.
  int prepareHardware(std::uint32_t board, std::uint32_t channel) override;
  // 0 when nothing was switched; else the channel update's result after
  // the input type went back. The port stays selected.
  int restoreHardware(std::uint32_t board, std::uint32_t channel) override;
  // The bus of the channel's multiplexer.
  std::int32_t getI2CBusMask(std::uint32_t board, std::uint32_t channel) override;

 private:
  bool restore_ = false;
  std::int32_t savedInputType_ = -1;
};

}  // namespace teds
