// The AI channel updater of the 43xx SUB boards ("AiUpdate_43xx_SUB"),
// whose eight inputs take plug-in SUB modules. It keeps the POWER board's
// filter and delay rules, with these differences: every channel has byte
// lanes in the ADC mode (0x310, 0x314) and convert-skip (0x300, 0x304)
// registers and a range bit; the sample delay takes every channel's phase;
// there is no analog low-pass; a channel in "ModeOff" is left alone; the
// input type goes into the channel's word and sets the SUB module.
#pragma once
#include "ChannelUpdateAI_43xx_Power.h"

namespace paramupdateai {

class ChannelUpdateAI_43xx_Sub final : public ChannelUpdateAI_43xx_Power {
 public:
  using ChannelUpdateAI_43xx_Power::ChannelUpdateAI_43xx_Power;

  int updateChannel(int channelno) override;
  int updateDataPathDependencies(int channelno) override;
  int updateDigitalFilters(int channelno) override;

  // Bit n of 0xF4: ADC mode 0 (or none) with a range up to 5 V. The SUB
  // module is set here only for an input type updateInputType refuses, so
  // one channel update sets it once. The range nodes are refreshed for the
  // channel's calibration.
  int updateRange(int channelno) override;
  // 122012 while one channel is "Short" and another "CalSource" (the work
  // goes on); the channel's word: bit 19, bit n for "Short"/"CalSource";
  // any type but "Short", "CalSource", "Input", "DIFF" answers 100010.
  int updateInputType(int channelno) override;
  int updateAdcMode(int channelno) override;
  int updateAdcConvertSkip(int channelno) override;
  // Channels 8 and above have no padding bit and answer 120012 before any
  // write.
  int updateAiKorvaIIR(int chn_no, korva_iir::IIRFilterParams& params, double decimation) override;
  SampleDelayInfo calculateSampleDelay(int channelno) override;
};

}  // namespace paramupdateai
