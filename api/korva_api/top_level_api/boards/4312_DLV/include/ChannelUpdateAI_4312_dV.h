// The AI channel updaters of the 4312 dLV boards: a gain bit per channel in
// BAR1 0xF4, the input switches and the reference routing in the board's
// central expander (Expander4312dLV.h), and two IIR stages per channel in
// the FPGA (stage 0 the low-pass at 0x2F0, stage 1 the high-pass at 0x2F4).
//
// Each channel keeps its switch bits in its contribution word
// (UpdateState.AiChannel[n].FamilyState); finalizeUpdate writes the image
// the expander unit composes from all words, without storing it back into
// any word.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"

namespace paramupdateai {

class ChannelUpdateAI_4312_dV_Common : public IfChannelUpdate {
 public:
  explicit ChannelUpdateAI_4312_dV_Common(int board);
  ~ChannelUpdateAI_4312_dV_Common() override;
  ChannelUpdateAI_4312_dV_Common(const ChannelUpdateAI_4312_dV_Common&) = delete;
  ChannelUpdateAI_4312_dV_Common& operator=(const ChannelUpdateAI_4312_dV_Common&) = delete;

  int initFromBoard() override;                   // 0
  int updateSpecialGain(int channel) override;    // 1.0; 0
  int updateSpecialOffset(int channel) override;  // 0; 0
  // Range, input type and both IIR stages; every step runs, results merged.
  int updateChannel(int channel) override;
  int postUpdateChannel(int channel) override;  // 0
  // Writes the composed expander image (Expander4312dLV.h).
  int finalizeUpdate() override;
  int updateDataPathDependencies(int channel) override;  // 0
  int getBoardIndex() override;
  int resetUpdater() override;                          // empties the IIR register cache; 0
  bool needsUnusedChannelUpdate(int channel) override;  // false
  int updateDigitalFilters(int channel) override;
  // True when the channel's high-pass or high-pass IIR value is a number.
  bool isHighPassActive(int channel) override;

  // The gain bit of the channel in BAR1 0xF4 from the channel's hardware
  // range (ID 0 clears, ID 1 sets it; another ID keeps it, 121212). A
  // failed read writes nothing (100102); a failed write gives 100010.
  int updateRange(int channel);
  // The channel's switch bits in its contribution word from its input type.
  virtual int updateInputType(int channel) = 0;
  // The source-selection bits of the board's analog reference 0 mode.
  virtual std::uint32_t getARefSelectBits() = 0;
  // The source-selection bits while a channel is "Short".
  virtual std::uint32_t getShortSelectBits() = 0;

  // One IIR stage (0 low-pass, 1 high-pass) from the channel's settings.
  int updateDigitalFilter(int channel, int stage);
  // The stage's registers (or its bypass), written only when they differ
  // from those last written. 769 for a channel at or beyond the board's
  // maximum AI channel count.
  int updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage);

 protected:
  BOARD_PROP* boardRecord() const;
  // 122012 when one channel of the board is "Short" and another
  // "CalSource", logged; else 0.
  int checkShortAndCalSource(const BOARD_PROP& record) const;

  int board_;

 private:
  std::vector<std::map<int, korva_iir::IIRRegisterSet>> iirRegisterCache;
};

// 16 differential channels, one switch each ("AiUpdate_4312_DLV").
class ChannelUpdateAI_4312_dV_16chn final : public ChannelUpdateAI_4312_dV_Common {
 public:
  using ChannelUpdateAI_4312_dV_Common::ChannelUpdateAI_4312_dV_Common;
  int updateInputType(int channel) override;
  std::uint32_t getARefSelectBits() override;
  std::uint32_t getShortSelectBits() override;  // 0x80000
};

// 32 single-ended channels, one switch per pair ("AiUpdate_4312_DLV_32").
class ChannelUpdateAI_4312_dV_32chn final : public ChannelUpdateAI_4312_dV_Common {
 public:
  using ChannelUpdateAI_4312_dV_Common::ChannelUpdateAI_4312_dV_Common;
  int updateInputType(int channel) override;
  std::uint32_t getARefSelectBits() override;
  std::uint32_t getShortSelectBits() override;  // 0
};

}  // namespace paramupdateai
