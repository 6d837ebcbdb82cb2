// The AI channel updater of the 43XX_MULTI boards ("AiUpdate_43xx_MULTI"):
// four universal inputs, or eight on the variant whose version word 0 is
// 8. Every channel has its front end behind its own PCA9546 port
// (HsMultiRoutes.h, DeviceUpdater43xxMulti.h): a TCA6424 for mode and input
// switches, range, 1 MOhm input, AC coupling, bridge completion, analog
// low-pass and the excitation current range; the second TCA6408 for the
// CAN mode (and on channel 0 the board's calibration source and external
// reference); an AD5667 for the excitation voltage and current limit; an
// MCP4725 for the bridge shunt current. The FPGA holds one PWM byte per
// channel that follows the excitation voltage (BAR1 0xEC for half 0, 0xF0
// for half 1), the two IIR stages and the linearization tables.
#pragma once
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "Ai43xxUpdaterBase.h"
#include "BoardProp.h"
#include "DeviceUpdater43xxMulti.h"
#include "ExcitationCalculator.h"
#include "HsMultiRoutes.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"

namespace cal {
class IfCalAccess;
}

namespace paramupdateai {

// The completion voltage (V) the channel's last passed completion-voltage
// check measured ("RawMeas" of its "CompletionVoltage" device); none
// without a stored check, a passed measurement or a voltage in it.
std::optional<VALUEUNIT> readCompletionVoltage(int board, int channel);

// The power budget (mW) of the excitation supply: 1000 for a voltage
// excitation of 24 V (in whatever unit it is given), else 650.
float excitationPowerBudget(const BOARD_AI_CHANNEL_PROP& record);
// The excitation limits: the current (mA) a voltage may draw, min(100 mA,
// P / V) (100 mA up to 5 V); the supply voltage a current needs, 24 V up to
// P / 24, 10 V up to P / 10, else 5 V, at most `limitVolts`. 100010 for a
// value of the wrong quantity.
int maxCurrentForVoltage(const VALUEUNIT& voltage, VALUEUNIT& current, float budget);
int voltageForCurrent(const VALUEUNIT& current, VALUEUNIT& voltage, float budget, float limitVolts);

class ChannelUpdateAI_HighSpeed_Multi final : public Ai43xxUpdaterBase {
 public:
  explicit ChannelUpdateAI_HighSpeed_Multi(int board);
  ~ChannelUpdateAI_HighSpeed_Multi() override;

  // With feature bit 9 the IIR configuration from BAR1 0x248; a failed
  // read keeps the one held before. 0.
  int initFromBoard() override;
  // The channel's special gain: 2.0 for a three-wire resistance or RTD
  // channel (the measured drop covers both wires), the base calibration's
  // correction of the current shunt and of the two excitation monitors,
  // else 1.0. 0.
  int updateSpecialGain(int channel) override;
  // The monitors' offset corrections, else 0. 0.
  int updateSpecialOffset(int channel) override;
  // Excitation, shunt DAC, PWM, both expanders, the AD5667 (before the
  // expanders when the channel leaves the low current range), both IIR
  // stages with the analog low-pass, the linearization; every step runs,
  // results merged. 120012 for a channel beyond the variant, nothing
  // written.
  int updateChannel(int channel) override;
  // Channel 0's board-wide TCA6408 bits again, after every channel's update.
  int finalizeUpdate() override;
  // A bridge channel's internal shunt for its shunt target (not used on a
  // shorted input); -122611 with the target limited to what the circuit
  // reaches. Other modes: nothing, 0.
  int updateShuntResistance(BOARD_AI_CHANNEL_PROP& record) override;
  // The IIR low-pass's group delay in "iirfilter_delay" (ns, plus 1000),
  // or the not-supported marker without an active stage.
  int updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) override;
  int updateDigitalFilters(int channel) override;
  // True when the channel is AC coupled.
  bool isHighPassActive(int channel) override;

  int fillTCA6424(int channel, const BOARD_AI_CHANNEL_PROP& record, bool lowCurrent, bool channelIsZero,
                  cal::IfCalAccess* access, std::bitset<24>& image);
  // Bit 6 the CAN mode; on channel 0 bit 4 "ExtRef" and bit 5 "CalSource"
  // of any channel; 100010 when more than one of a non-bridge "Short",
  // "CalSource" and "ExtRef" is in use (the image left).
  int fillTCA6408_2(const BOARD_AI_CHANNEL_PROP& record, bool channelIsZero, std::bitset<8>& image);
  // The trims of the channel (or of all, 100000) from the nodes of its
  // base calibration: "DividerCapTuningNeg/ID0" and "DividerCapTuningPos/ID0"
  // (0..15, empty 7) in bits 7..4 and 3..0 of the first TCA6408;
  // "DividerResTuning/ID0" (0..127, empty 64) the TPL0401's wiper;
  // "GainResTuning/ID0" (0..15, empty 5) bits 3..0 of the second TCA6408.
  // A value beyond its range is written limited with -124011 / -124111;
  // 120012 (nothing written) when a listed channel is beyond the variant.
  int updateDividerCompCapCMR(int channelno_or_all);
  int updateDividerCompResCMR(int channelno_or_all);
  int updateGainCompResCMR(int channelno_or_all);

  // The channel's excitation current range from its TCA6424 (bit 23).
  int initCmod(int channel);
  bool getCmodState(const hs_multi::ChannelRoute& route);

  int updateDigitalFilter(int channel, int stage);
  int getIIRFilterParams(int channel, int stage, korva_iir::IIRFilterParams& params);
  int updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage, std::uint8_t base);
  int updateLowPassFilter(int channel, const korva_iir::IIRFilterParams& params);

  bool eightChannel() const { return eightChannel_; }

 private:
  BOARD_PROP* boardRecord() const;
  bool addressable(int channel) const;
  int updateExcitation(int channel, const BOARD_AI_CHANNEL_PROP& record, ExcVals& voltage, ExcVals& current,
                       int& currentTag);
  int updateShuntDac(int channel, const BOARD_AI_CHANNEL_PROP& record);
  template <class PerChannel>
  int forTrimChannels(int channelno_or_all, PerChannel perChannel);

  bool eightChannel_;
  device_update::DeviceUpdater_43XX_MULTI deviceUpdater_;
  ExcitationCalculator shuntCalculator_;
  ExcitationCalculator iepeCalculator_;
  // Per channel: the excitation current range last written was the low
  // one. The AD5667 goes first when a channel leaves it, so the expander
  // never switches the high range in while the DAC still drives the low
  // range's code; one flag per channel keeps that order for every channel.
  std::vector<bool> m_was_low_current;
};

}  // namespace paramupdateai
