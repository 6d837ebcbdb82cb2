// The AI channel updater of the 5212 dSTG boards ("AiUpdate_5212_DSTG"), a
// bridge board built as the 5212 dACC is: one 16-bit switch word per
// channel on its PCA9535. What differs: the word's layout depends on the
// base board's version (newer than 10: the range bits move and the
// low-pass bits follow in a post-update 1 ms after bit 8 was released);
// each channel has a voltage and a current excitation DAC, each with its
// own calibration table; and the connector panel's PCA9554s (one per two
// channels) switch the channel's shunt and bridge-completion resistors.
#pragma once
#include <cstdint>

#include "ChannelUpdateAI_5212_dACC.h"

namespace paramupdateai {

class ChannelUpdateAI_5212_dSTG final : public ChannelUpdateAI_5212_dACC {
 public:
  using ChannelUpdateAI_5212_dACC::ChannelUpdateAI_5212_dACC;

  // 2.0 in the mode ExcVoltMonitor (the monitor sees half the excitation),
  // else 1.0.
  int updateSpecialGain(int channelno) override;
  int updateSpecialOffset(int channelno) override;
  int updateChannel(int channelno) override;
  // Bit 8 released, 1 ms, then the low-pass bits added.
  int postUpdateChannel(int channelno) override;
  // An unused channel is updated too: its excitation goes to 0 V.
  bool needsUnusedChannelUpdate(int) override { return true; }

  // Bits 14 and 15 of `i2cval` cleared, and on an old base board set by the
  // low-pass filter.
  int GetLPFPortExpanderVal(int channelno, std::uint32_t& i2cval);
  // The channel's nibble of its panel expander (even channels the low,
  // odd the high one), written when it changed; nothing on a board named
  // without a panel ("...TE", "...NoConnectorPanel", "...-OEM").
  int updateConPanel(int channelno);

 private:
  int updateExcitation(korva_trace::ChannelnoTrace& trace, int channelno, std::uint32_t& word, bool& voltage);
};

}  // namespace paramupdateai
