// The TEDS hardware access of the 5212 dSTG boards: the 1-Wire bridge sits
// on the base-board bus, and bits 5..7 of the common PCA9554 choose the
// channel whose TEDS line reaches it. The choice stays after the access.
#pragma once
#include <cstdint>

#include "TEDSHWAccess.h"

namespace teds {

class TEDSHWAccess_5212dstg : public TEDSHWAccessCommon {
 public:
  TEDSHWAccess_5212dstg() = default;
  explicit TEDSHWAccess_5212dstg(int) {}

  // Writes the channel into bits 5..7 of the common PCA9554, bits 0..4 as
  // read back; a failed read writes nothing. Waits 5 ms for the line in
  // every case; the merged results. 120012 for a channel beyond 7 (the
  // three bits would route another channel), nothing sent.
  int prepareHardware(std::uint32_t board, std::uint32_t channel) override;
  std::int32_t getI2CBusMask(std::uint32_t board, std::uint32_t channel) override;
};

}  // namespace teds
