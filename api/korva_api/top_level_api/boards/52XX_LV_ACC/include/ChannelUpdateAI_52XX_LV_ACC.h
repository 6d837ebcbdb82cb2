// The AI channel updater of the 52xx LV ACC boards ("AiUpdate_52xx_LV_ACC"):
// six voltage and IEPE channels, each with its front end behind its own
// multiplexer branch (DeviceUpdater52xxLvAcc.h). A channel's update sets
// its input-mode nibble, its excitation DAC, its front-end control word and
// its digital filters: an IIR low-pass and an IIR high-pass in the FPGA,
// laid out as BAR1 0x248 describes them, and the analog low-pass of the
// control word. A channel not in use is switched off (power-save word).
//
// The C-trim of the board ("CtrimmUpdate_52XX_LV_ACC") writes the channels'
// capacitive-divider trims from their "DividerCapTuning/ID0" nodes.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"
#include "DeviceUpdater52xxLvAcc.h"
#include "ExcitationCalculator.h"
#include "FirFilterCalculation.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"

namespace cal {
class IfCalAccess;
}

namespace paramupdateai {

// The IIR stages as BAR1 0x248 describes them.
struct LvAccIIRCapabilities {
  std::uint64_t lowPassStages = 0;   // bits 0..3
  std::uint64_t highPassStages = 0;  // bits 16..19
  std::uint8_t lowPassCore = 0;      // bits 8..15; 0 the old core
  std::uint8_t highPassCore = 0;     // bits 24..31
};
LvAccIIRCapabilities decodeLvAccIIRCapabilities(std::uint32_t word);

// The registers of an IIR (kind 0 low-pass at 0x2F0, 1 high-pass at 0x2F4)
// on the core the flag names: the first stages of the old core's table
// (0x200..0x230, 0x280) or the new one's (0x1200 + 32 i). More stages than
// the table holds, or another kind, give the empty layout {0, none, 0}.
korva_iir::IIRRegisterMap makeIIRRegisterLayout(const LvAccIIRCapabilities& caps, int kind, std::uint8_t coreFlag);

// The analog low-pass (Hz) "Auto" chooses after the IIR low-pass: 1 MHz
// without an active IIR or above 100 kHz, 333 kHz above 30 kHz, else
// 100 kHz.
float lowPassForIIR(const korva_iir::IIRFilterParams& params);

// The channel's coupling: {0 DC or 1 AC, status}.
struct LvAccCoupling {
  int coupling = 0;
  int status = 0;
};
LvAccCoupling determineCoupling(int board, int channel, const BOARD_AI_CHANNEL_PROP& record);

// The FIR cascade's three stages from the record's FIR fields, each stage
// designed at the rate the stages before it leave of `clock` (Hz). No
// clock: every stage bypassed, 100010. A cut-off at or above half its
// stage's input rate bypasses that stage, -124811.
struct LvAccFirStages {
  std::vector<korva_fir::FIRFilterParams> stages;
  int result = 0;
};
LvAccFirStages designLvAccFirStages(const BOARD_AI_CHANNEL_PROP& record, double clock);

// After a preset was applied: the stages that run at the converter's
// `clock` (Hz) divide it by the whole oversampling factor, clock over the
// host's `rate`, so that the cascade leaves the rate the host set in every
// oversampling mode (with none, nothing decimates). Each running stage
// keeps at most its preset's decimation, taking the largest whole divisor
// of what is left, and the last running one takes the rest. `moved` tells
// whether a decimation changed. A factor the stages cannot make (none runs,
// or the rest exceeds a stage's 256) leaves the preset, -124811.
int fitPresetDecimations(BOARD_AI_CHANNEL_PROP& record, double clock, double rate, bool& moved);

// After a preset was applied and designed at `clock`: when the design
// bypasses a stage the preset switches on, or the decimations were fitted
// to the rate, the record reads what runs. The bypassed stages read off
// (cut-offs off, decimation 0) and, with delay compensation, the delay (us)
// and pass frequency are those of the stages that run, by the presets' own
// rule: half the taps of a stage at its input rate, and 0.4 of the rate the
// cascade leaves, below its lowest cut-off. A design that runs every preset
// stage as the preset decimates leaves the preset as it is.
void keepStagesThatRun(BOARD_AI_CHANNEL_PROP& record, const LvAccFirStages& designed, double clock,
                       bool decimationsMoved = false);

class ChannelUpdateAI_52XX_LV_ACC final : public IfChannelUpdate {
 public:
  explicit ChannelUpdateAI_52XX_LV_ACC(int board);
  ~ChannelUpdateAI_52XX_LV_ACC() override;

  // Reads BAR1 0x248; a failed read leaves no stages. 0.
  int initFromBoard() override;
  int updateSpecialGain(int channel) override;    // 1.0; 0
  int updateSpecialOffset(int channel) override;  // 0; 0
  // 120012 for a channel outside 0..5 or beyond the board's AI channels,
  // nothing written. Every step runs; results merged.
  int updateChannel(int channel) override;
  int postUpdateChannel(int) override { return 0; }
  int finalizeUpdate() override { return 0; }
  int updateDataPathDependencies(int) override { return 0; }
  int getBoardIndex() override { return m_boardno; }
  // The coefficient cache is kept: the hardware still holds those words.
  int resetUpdater() override { return 0; }
  // Unused channels are updated too: they are switched off.
  bool needsUnusedChannelUpdate(int) override { return true; }
  int updateShuntResistance(BOARD_AI_CHANNEL_PROP&) override { return 0; }
  // "iirfilter_delay": the IIR low-pass's group delay in ns plus 1000, 0
  // where the group delay is not defined, the not-supported marker without
  // an active IIR.
  int updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) override;
  // Both IIRs (the analog low-pass after the low-pass), the delay, the FIR.
  int updateDigitalFilters(int channel) override;
  // True when the channel is AC coupled.
  bool isHighPassActive(int channel) override;

  // The divider trims of one channel, of all (100000) or of the channel
  // group (100001).
  int updateCTrimm(int channel_no);

  // The control word modifiers.
  int fillTCA6424(int channel, const BOARD_AI_CHANNEL_PROP& record, device_update::FrontEndControlWord& word);
  int fillDividerCapTuning(int channel, device_update::FrontEndControlWord& word);

  int updateDigitalFilter(int channel, int kind);
  int getIIRFilterParams(int channel, int kind, korva_iir::IIRFilterParams& params);
  int updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int kind, std::uint8_t coreFlag);
  int updateLowPassFilter(int channel, const korva_iir::IIRFilterParams& params);
  // The FIR cascade behind the IIRs.
  int updateDigitalFilter_FIR(int channelno);
  int disableDigitalFilter_FIR(int channel);

  const LvAccIIRCapabilities& iirCapabilities() const { return m_iircaps; }

 private:
  BOARD_PROP* boardRecord() const;
  bool addressable(int channel) const;
  int updateExcitation(int channel, const BOARD_AI_CHANNEL_PROP& record, ExcVals& excitation);

  int m_boardno;
  int m_channelcount = device_update::kLvAccChannels;
  device_update::DeviceUpdater_52XX_LV_ACC m_deviceupdater;
  ExcitationCalculator m_exccalc;
  LvAccIIRCapabilities m_iircaps;
  // Per channel and kind the coefficient words last written.
  std::vector<std::map<int, korva_iir::IIRRegisterSet>> iirCoefficientCache;
};

// The power-save word of a channel not in use: bits 0, 2, 3 set; 1, 12..16
// and 21 cleared; the rest kept. 0.
int fill_power_save(device_update::FrontEndControlWord& word);
// Bits 22 and 23 by the "Variable/LPFlt" ID of "lpfilter_val": ID0 bit 22,
// ID1 neither, ID2 bit 23; any other ID bit 23 and 121412.
int fillLPFSelection(int board, int channel, const BOARD_AI_CHANNEL_PROP& record,
                     device_update::FrontEndControlWord& word);

}  // namespace paramupdateai
