// The AI channel updater of the KORVA3 generation of the 43xx POWER boards
// ("AiUpdate_43xx_POWER_V2"). Everything of the first generation stays but
// the expander word of channels 4..7: two 6-bit high-frequency tune codes
// (bits 0..5, 8..13), the input selection (bits 6..7, 14..15) and a two-bit
// analog low-pass (bits 16, 19). Every step reads the whole word, changes
// its own bits and writes it back, and leaves no multiplexer port connected.
#pragma once
#include <string_view>

#include "ChannelUpdateAI_43xx_Power.h"

namespace paramupdateai {

// The board whose automatic analog low-pass may also choose 10 MHz.
inline constexpr std::string_view kPowerV2TenMHzBoard = "korva3-4320m-power-4-v2";

class ChannelUpdateAI_43xx_Power_V2 final : public ChannelUpdateAI_43xx_Power {
 public:
  using ChannelUpdateAI_43xx_Power::ChannelUpdateAI_43xx_Power;

  int updateChannel(int channelno) override;
  int updateDigitalFilters(int channelno) override;
  // Bits 16/19 of a channel 4..7 by the "Variable/LPFlt" node of its
  // low-pass value: ID0 11, ID1 00, ID2 01; not supported 11; no node 11
  // and 121412. An automatic value is resolved for the lookup and stays
  // automatic.
  int updateLowPassFilter(int board_no, int channel_no, const korva_iir::IIRFilterParams& params) override;
  double getLowPassFilterFrequency(const korva_iir::IIRFilterParams& params,
                                   const BOARD_AI_CHANNEL_PROP& ai) const override;
  // Decided by the effective low-pass frequency, a manual one too.
  double getLowPassFilterDelayOffset(const korva_iir::IIRFilterParams& params,
                                     const BOARD_AI_CHANNEL_PROP& ai) const override;

  // "Short", "DIFF", "InputHi", "InputLo" on channels 4..7; any other
  // input type answers 100010 and leaves the expander alone.
  int updateInputType(int channelno) override;
  // The CMR bits (0..1) are only checked: V2 has no place for them.
  int updateCMR(int channel_no);
  // The tune codes 0..63 (31 without text) into bits 0..5 and 8..13.
  int updateCTrimm(int channel_no);
};

}  // namespace paramupdateai
