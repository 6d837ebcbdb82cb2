// The AI channel updater of the first-generation 43xx POWER boards
// ("AiUpdate_43xx_POWER", also "AiUpdate_AVALON_DEV"). Channels 0..3 have
// byte lanes in the FPGA's ADC mode (0x310) and convert-skip registers
// (0x304, 0x308) and a range bit (0xF4), and may carry a SUB module;
// channels 4..7 each have a TCA6424 behind the PCA9546 (analog low-pass in
// bit 16, the trims in bits 0..15). All eight have a zero-padding bit
// (0x94), a sample-delay lane (0x320, 0x324) and an IIR stage.
//
// A register whose read fails is not written: the other lanes would be
// cleared. Any computation that needs the ADC clock or the ADC's maximum
// rate answers 100010 and writes nothing while either is missing.
#pragma once
#include <cstdint>
#include <pugixml.hpp>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {

// The ADC conversions per sample (at least 1), or 0 when the rates do not
// give one (a maximum rate of 0, no ADC clock with oversampling, a result
// that is no finite int).
int calculateAdcDecimation(double rate, double adcMaxRate, double adcClockRate, bool oversampling, bool adcMaxIs1MHz);

struct SampleDelayInfo {
  VALUEUNIT totalDelay{0.0f, kNoUnitCode};
  VALUEUNIT effectiveCompensation{0.0f, kNoUnitCode};
  std::uint8_t delaySamples = 0;
  // 100010 when the delay cannot be computed (no ADC clock, no decimation);
  // the fields are then 0 and nothing may be written.
  int result = 0;
};

class ChannelUpdateAI_43xx_Power : public IfChannelUpdate {
 public:
  explicit ChannelUpdateAI_43xx_Power(int board);
  ~ChannelUpdateAI_43xx_Power() override = default;
  ChannelUpdateAI_43xx_Power(const ChannelUpdateAI_43xx_Power&) = delete;
  ChannelUpdateAI_43xx_Power& operator=(const ChannelUpdateAI_43xx_Power&) = delete;

  int initFromBoard() override { return 0; }
  int updateSpecialGain(int channelno) override;
  int updateSpecialOffset(int channelno) override;
  // Range, input type, ADC mode, digital filters, data path: every step
  // runs, results merged.
  int updateChannel(int channelno) override;
  int postUpdateChannel(int channelno) override;
  int finalizeUpdate() override;
  // Convert skip, then the sample delay.
  int updateDataPathDependencies(int channelno) override;
  int getBoardIndex() override { return m_boardno; }
  int resetUpdater() override;
  bool needsUnusedChannelUpdate(int) override { return false; }
  int updateEffectiveDelayCompensation(int channelno, BOARD_AI_CHANNEL_PROP& ai) override;
  int updateDigitalFilters(int channelno) override;
  bool isHighPassActive(int channelno) override;

  // Bit 16 of a channel 4..7 expander: 1 above 1 MHz.
  virtual int updateLowPassFilter(int board_no, int channel_no, const korva_iir::IIRFilterParams& params);
  virtual double getLowPassFilterFrequency(const korva_iir::IIRFilterParams& params,
                                           const BOARD_AI_CHANNEL_PROP& ai) const;
  // ns the analog low-pass adds beyond the 1 MHz filter's.
  virtual double getLowPassFilterDelayOffset(const korva_iir::IIRFilterParams& params,
                                             const BOARD_AI_CHANNEL_PROP& ai) const;

  // The steps of the channel update; the SUB board has its own.
  virtual int updateRange(int channelno);
  // Nothing on the first generation.
  virtual int updateInputType(int channelno);
  virtual int updateAdcMode(int channelno);
  virtual int updateAdcConvertSkip(int channelno);
  // The channel's SUB module by the first of the templates 55, 56 and 57 in
  // its TEDS: a template-57 module is set (the current transducer's ports,
  // the voltage module's range byte); 0 for the others and without TEDS.
  int updateSubModule(int channelno, BOARD_AI_CHANNEL_PROP& ai);

  int calculateIIRFilterParams(int channel, korva_iir::IIRFilterParams& params, double& decimation);
  bool useZeroPadding(int channel, const korva_iir::IIRFilterParams& params) const;
  virtual int updateAiKorvaIIR(int chn_no, korva_iir::IIRFilterParams& params, double decimation);
  virtual SampleDelayInfo calculateSampleDelay(int channelno);
  int updateSampleDelay(int channel);

  // The trims of the channels 4..7 the selector names (one channel, 100000
  // all, 100001 the group), run by the bring-up and the trim commands; a
  // trim text that is no whole number loads 7 and answers 100010.
  int updateCMR(int channel_no);
  int updateCTrimm(int channel_no);

 protected:
  // The steps of updateChannel and updateDigitalFilters under the caller's
  // trace: every step runs, results merged.
  int channelSteps(korva_trace::ChannelnoTrace& trace, int channelno);
  int digitalFilterSteps(korva_trace::ChannelnoTrace& trace, int channelno);
  int dataPathSteps(korva_trace::ChannelnoTrace& trace, int channelno);
  // The zero-padding bit (gain times decimation when the FPGA pads), then
  // the coefficient registers when they changed.
  int writeIirStage(korva_trace::ChnNoTrace& trace, int chn_no, korva_iir::IIRFilterParams& params, double decimation);
  // The delay that fills the 20 us budget less the channel's phase, its
  // filter's group delay, its zero padding and, with `lowPassOffset`, the
  // analog low-pass's offset.
  // The coefficient registers of the channel, when they changed.
  int writeCoefficients(int chn_no, const korva_iir::IIRFilterParams& params);
  SampleDelayInfo delayWithinBudget(korva_trace::ChannelnoTrace& trace, int channelno, double phase,
                                    bool lowPassOffset);

  // The channel's hardware range nodes, which its calibration is chosen by.
  void refreshRangeNodes(int channelno);

  BOARD_PROP& record() const;
  double adcClockRate() const;
  // Read-modify-write of BAR1 `offset`: 100010 when the read fails
  // (nothing written) or the write fails.
  int modifyRegister(std::uint32_t offset, std::uint32_t mask, std::uint32_t bits) const;

  int m_boardno;
  std::vector<korva_iir::IIRRegisterSet> m_iirCache;
};

// Behaves exactly as the POWER updater.
class ChannelUpdateAI_Avalon_Dev final : public ChannelUpdateAI_43xx_Power {
 public:
  using ChannelUpdateAI_43xx_Power::ChannelUpdateAI_43xx_Power;
};

// The trim image of one channel expander: the CMR form puts lo into bits
// 4..7 and hi into 12..15, the capacitance form lo into 0..3 and hi into
// 8..11, V2's tune-code form six bits of lo into 0..5 and of hi into 8..13;
// every other bit stays.
enum class PowerTrimForm { Cmr, Capacitance, HfTuneCode };
std::uint32_t applyTrimNibbles(std::uint32_t image, PowerTrimForm form, std::uint32_t lo, std::uint32_t hi);

// The CMR trim of a calibration node: 7 without text, clamped to 0..15 with
// -124111; a text that is no integer gives 7 and 100010.
std::uint8_t readCmrTrimNibble(const pugi::xml_node& node, int& status);
// V2's trims: a CMR bit 0..1 (1 without text, -124111 when clamped) and a
// tune code 0..63 (31 without text, -124011 when clamped); a text that is
// no integer gives the default and 100010.
std::uint8_t readCmrTrimBit(const pugi::xml_node& node, int& status);
std::uint8_t readHfTuneCode(const pugi::xml_node& node, int& status);

}  // namespace paramupdateai
