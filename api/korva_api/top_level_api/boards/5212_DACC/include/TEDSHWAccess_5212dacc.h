// The TEDS hardware access of the 5212 dACC boards: the 1-Wire bridge sits
// on the base-board bus, and a channel's TEDS line reaches it only while
// the channel's PCA9535 front end is switched to its TEDS position and bit
// 6 of the common PCA9554 is low. Preparing saves the front-end word and
// switches; restoring brings the saved word back in two steps.
#pragma once
#include <cstdint>

#include "TEDSHWAccess.h"

namespace teds {

class TEDSHWAccess_5212dacc : public TEDSHWAccessCommon {
 public:
  TEDSHWAccess_5212dacc() = default;
  explicit TEDSHWAccess_5212dacc(int) {}

  // Saves the channel's PCA9535 word, writes it with bits 1, 4, 7 and 12
  // set and bits 0, 2, 3, 5, 6, 8, 9 and 13 cleared, after 5 ms with bit 13
  // as saved, and clears bit 6 of the common PCA9554. A read that fails
  // keeps its chip unwritten and answers 100010; the other chip is still
  // switched. 120012 for a channel beyond 7, nothing sent.
  int prepareHardware(std::uint32_t board, std::uint32_t channel) override;
  // Writes the saved word with bit 12 (or bit 13 when the channel's last
  // front-end word has its high half set) in place of bits 12 and 13, after
  // 5 ms the saved word itself, and sets bit 6 of the common PCA9554. 100010
  // without a word saved for this channel by the last prepareHardware (the
  // front end is then left alone), or when the PCA9554 read fails.
  int restoreHardware(std::uint32_t board, std::uint32_t channel) override;
  std::int32_t getI2CBusMask(std::uint32_t board, std::uint32_t channel) override;

 private:
  std::uint16_t saved_ = 0;
  // The channel whose word saved_ holds; none while no read succeeded.
  std::int64_t savedChannel_ = -1;
};

}  // namespace teds
