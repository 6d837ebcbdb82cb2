// The AI channel updater of the Bresk I/O modules ("AiUpdate_BRESK"): per
// channel the front-end byte of its TCA6408 (range, sensor supply,
// self-calibration input, half bridge), the excitation and sensor-supply
// PWM duty words (BAR1 0x700 / 0x720 + 4 channel, volts through the base
// EEPROM's points), the low-pass IIR stage and the calibration short bit
// (bit 20 of BAR1 0x740); once a pass the module expander's external
// reference bit. The common-mode trim ("ResCmrUpdate_BRESK") writes each
// channel's TPL0401 from its "DividerResTuning/ID0" node.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "BoardBackendInterfaces.h"
#include "BoardProp.h"
#include "ExcitationCalculator.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"

namespace paramupdateai {

// Front-end byte bits.
namespace bresk_front_end {
inline constexpr std::uint8_t kSensorSupplyOn = 0x01;
inline constexpr std::uint8_t kSelfCalInput = 0x02;
inline constexpr std::uint8_t kHalfBridge = 0x20;
inline constexpr std::uint8_t kRangeMask = 0xDC;  // bits 2, 3, 4, 6, 7
// The byte of a channel not in use, every bit defined.
inline constexpr std::uint8_t kUnused = 0x44;
}  // namespace bresk_front_end

class ChannelUpdateAI_BRESK final : public IfChannelUpdate {
 public:
  explicit ChannelUpdateAI_BRESK(int board);
  ~ChannelUpdateAI_BRESK() override;

  int initFromBoard() override { return 0; }
  int updateSpecialGain(int channel) override;  // 1.0; 0
  int updateSpecialOffset(int) override { return 0; }
  // Every step runs (the expander write is skipped after a range error);
  // results merged. 120012 for a channel beyond the records.
  int updateChannel(int channel) override;
  int postUpdateChannel(int) override { return 0; }
  // The module expander: 1 while any channel takes the external reference.
  // 100010 when the write fails.
  int finalizeUpdate() override;
  int updateDataPathDependencies(int) override { return 0; }
  int getBoardIndex() override { return m_boardno; }
  // Empties the IIR cache, so that the next pass writes every stage.
  int resetUpdater() override;
  // Unused channels are updated too: their front end rests on 0x44.
  bool needsUnusedChannelUpdate(int) override { return true; }
  int updateDigitalFilters(int channel) override { return updateDigitalFilter(channel, korva_iir::kLowPass); }
  bool isHighPassActive(int) override { return false; }

  // The front-end byte in place: 0x44 for an unused channel; else the
  // range bits by the first hardware range ID (0x10 in "ExcVoltMonitor",
  // valid with ID 2 only; an ID outside 0..5, -1 among them, takes the ID 0
  // pattern), then the supply, half-bridge and self-calibration bits.
  // ERROR_AI_RANGE_NOT_VALID for a range that is not valid, else 0.
  int fillTCA6408(int channel, const BOARD_AI_CHANNEL_PROP& record, std::uint8_t& byte);
  // Bit 20 of 0x740: set when some channel takes "CalSource" and none
  // "Short" or "ExtRef"; bits 0..19 kept, 21..31 cleared. 100010 (and no
  // write) when the register cannot be read, or when the write fails.
  int updateCalShortInput();
  int updateExcitation(int channel, const BOARD_AI_CHANNEL_PROP& record);
  // The supply DAC rests at 2.0 V while the supply is off (not supported
  // or 0 V).
  int updateSensorSupply(int channel, const BOARD_AI_CHANNEL_PROP& record);
  int updateDigitalFilter(int channel, int stage);
  // 769 for a channel at or beyond the board's AI channel count, 120012
  // for channels 8 and above; nothing written then.
  int updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage);
  // The common-mode trims of one channel, all (100000) or the channel group
  // (100001): "DividerResTuning/ID0" of the channel's base calibration,
  // 0..127 (64 when empty; clamped with -124111; 64 and 100010 for a text
  // that is no number).
  int updateDividerCompResCMR(int selector);

 private:
  BOARD_PROP* boardRecord() const;
  int aiChannelCount() const;
  int writeDuty(std::uint32_t base, int channel, std::uint32_t dac);

  int m_boardno;
  ExcitationCalculator m_exccalc;
  ExcitationCalculator m_supplycalc;
  // Per channel and stage the coefficient words last written.
  std::vector<std::map<int, korva_iir::IIRRegisterSet>> iirCoefficientCache;
};

}  // namespace paramupdateai
