// The AI channel updater of the 5212 V boards ("AiUpdate_5212_V"). Each
// channel's front-end word goes out through the FPGA shift-register master:
// the hardware range index in bits 0..2, the analog low-pass in bits 3..4
// (bit 5 is added on the way, bits 6..7 are carried from the last word).
// The IIR stage sits at {0x2F0, [0x20C, 0x21C, 0x22C, 0x23C], 0x24C} and is
// written only when its register set changed.
#pragma once
#include <cstdint>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {

class ChannelUpdateAI_5212_V final : public IfChannelUpdate {
 public:
  explicit ChannelUpdateAI_5212_V(int board);
  ChannelUpdateAI_5212_V(const ChannelUpdateAI_5212_V&) = delete;
  ChannelUpdateAI_5212_V& operator=(const ChannelUpdateAI_5212_V&) = delete;

  int initFromBoard() override { return 0; }
  int updateSpecialGain(int channelno) override;
  int updateSpecialOffset(int channelno) override;
  // Range and low-pass word, then the IIR stage. A range without a node
  // answers 121212, a low-pass value without one 121412; the word is sent
  // all the same, and kept as the channel's last word once it went out.
  int updateChannel(int channelno) override;
  int postUpdateChannel(int channelno) override;
  int finalizeUpdate() override { return 0; }
  int updateDataPathDependencies(int) override { return 0; }
  int getBoardIndex() override { return m_boardno; }
  int resetUpdater() override;
  bool needsUnusedChannelUpdate(int) override { return false; }
  int updateDigitalFilters(int channelno) override;
  bool isHighPassActive(int channelno) override;

  // 769 for a channel at or beyond the board's AI channel limit.
  int updateAiKorvaIIR(int chn_no, const korva_iir::IIRFilterParams& params);

 private:
  int iirSteps(korva_trace::ChannelnoTrace& trace, int channelno, int result);

  int m_boardno;
  std::vector<korva_iir::IIRRegisterSet> m_iirCache;
};

}  // namespace paramupdateai
