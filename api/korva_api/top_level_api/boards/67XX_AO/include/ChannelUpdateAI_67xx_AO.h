// The channel updater of the 67xx analog-output boards ("AiUpdate_67xx_AO").
// The output channels are the board's AI channel records. Each channel's
// FPGA output path (BAR1) forms the output value from its inputs (AI
// channels, the board's eight constants, the waveform generators, host
// streams) with nine coefficients or as a product, averages it, adjusts
// its range, filters it (IIR) and hands it to the high-speed DAC or, by
// "OutputMode", to the AK4452 of the channel's module.
//
// One class serves three back-end slots: the AI channel updater, the AO
// pattern updater and the AO constant-value updater; each slot makes an
// instance of its own with its own IIR cache. A board reset (resetUpdater
// on the AI instance) empties the caches of every instance of the board.
#pragma once
#include <cstdint>
#include <vector>

#include "AoModules67xx.h"
#include "BoardBackendInterfaces.h"
#include "BoardProp.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"

namespace paramupdateai {

// The BAR1 registers of the output path.
namespace ao_registers {
inline constexpr int kBar = 1;
// The output path's sample rate: window lengths count these samples, the
// IIR stage is designed for it.
inline constexpr double kOutputRate = 5000000.0;
inline constexpr std::uint32_t kRangeAdjOffset = 0x180;  // + 8 ch
inline constexpr std::uint32_t kRangeAdjGain = 0x184;    // + 8 ch
inline constexpr std::uint32_t kDacMuxLow = 0x310;
inline constexpr std::uint32_t kDacMuxHigh = 0x314;
inline constexpr std::uint32_t kSourceOperation = 0x500;   // + 4 ch
inline constexpr std::uint32_t kConstValue = 0x520;        // + 4 slot
inline constexpr std::uint32_t kRmsAvg = 0x540;            // + 4 ch
inline constexpr std::uint32_t kCoefficientValue = 0x600;  // + 4 i
inline constexpr std::uint32_t kCoefficientControl = 0x680;
inline constexpr std::uint32_t kFgenUpdate = 0xAE8;
}  // namespace ao_registers

// Value codes of the channel record.
namespace ao_codes {
inline constexpr std::uint32_t kMonitorOutput = 50;
inline constexpr std::uint32_t kMathOutput = 51;
inline constexpr std::uint32_t kConstOutput = 52;
inline constexpr std::uint32_t kFunctionGenerator = 54;
inline constexpr std::uint32_t kModeOff = 55;
inline constexpr std::uint32_t kStreamOutput = 56;
inline constexpr std::uint32_t kChannelSum = 58;
inline constexpr std::uint32_t kFirstConst = 8;
inline constexpr std::uint32_t kFirstPattern = 16;
inline constexpr std::uint32_t kZero = 24;
inline constexpr std::uint32_t kAdd = 0;
inline constexpr std::uint32_t kSub = 1;
inline constexpr std::uint32_t kMult = 2;
inline constexpr std::uint32_t kNotSupported = 0x7FFFFC00;
}  // namespace ao_codes

// The register writers of the output path: 0, or 100010 (logged) when a
// write fails.
int writeFPGA_CHx_SRC_OP_SEL_Register(int board_no, int chn_no, std::uint32_t register_value);
int writeFPGA_CHx_CONST_VAL_Register(int board_no, int chn_no, std::uint32_t register_value);
int writeFPGA_CHx_CALC_RMS_AVG_Register(int board_no, int chn_no, std::uint32_t register_value);
int writeFPGA_CHx_COEFF_CTRL_Register(int board_no, int chn_no);
// Coefficient i to 0x600 + 4i; stops at the first failed write.
int writeFPGA_CHx_COEFF_VAL_Register(int board_no, int chn_no, const std::vector<float>& coefficients, bool scaled);
// The gain word, then, only when that was written, the offset word.
int writeFPGARangeAdjustmentRegister(int board_no, int chn_no, std::uint32_t gain_register_value,
                                     std::uint32_t offset_register_value);

// The input index of a source code: the constant or pattern number for
// 8..23, the code itself otherwise.
std::uint32_t aoSourceInputIndex(std::uint32_t source);

// The word of coefficient `index` (0..8) of a set. In a scaled set c0..c7
// carry exponent 4 (-16 <= c < 16), c8 exponent 7 (-128 <= c < 128); an
// unscaled set exponent 0. A value beyond its range saturates to the
// largest or smallest mantissa and `warning` gets -126408 (above) or
// -126409 (below); else it stays untouched.
std::uint32_t aoCoefficientWord(float value, int index, bool scaled, int& warning);

class ChannelUpdateAI_67xx_AO final : public IfChannelUpdate,
                                      public param_update_ao_pattern::IfUpdateAOPattern,
                                      public paramupdateao_const_value::IfUpdateAoConstValue {
 public:
  explicit ChannelUpdateAI_67xx_AO(int board);
  ~ChannelUpdateAI_67xx_AO() override;

  // IfChannelUpdate.
  int initFromBoard() override { return 0; }
  int updateSpecialGain(int channel) override;    // 1.0
  int updateSpecialOffset(int channel) override;  // 0.0
  // The 13 steps of a channel, each run whatever the others answered;
  // 120012 for a channel outside 0..7 (nothing written). An unused channel
  // outputs its own constant slot.
  int updateChannel(int channel) override;
  int postUpdateChannel(int) override { return 0; }
  int finalizeUpdate() override { return 0; }
  int updateDataPathDependencies(int) override { return 0; }
  int getBoardIndex() override { return board_; }
  // Empties the IIR caches of every instance of the board.
  int resetUpdater() override;
  bool needsUnusedChannelUpdate(int) override { return true; }
  int updateDigitalFilters(int channel) override;
  bool isHighPassActive(int) override { return false; }

  // IfUpdateAOPattern: uploads pattern slot 0..3 ("LookupCsv<n>", low 24
  // bits of each sample) or all four (100000) into its quarter of the
  // pattern memory and updates the channels that play it. A slot that
  // cannot be uploaded (no entry, more samples than the slot holds, a
  // failed write) costs 100010 and keeps its memory and length; the other
  // slots still go.
  int updateAOPatternMemory(int wanted_pattern_index) override;

  // IfUpdateAoConstValue: the eight constant slots. Slot k holds constant
  // k when channel k is used or a used channel outputs CONSTk (source A or
  // B), else 0.
  int updateConstValues() override;

  // Per-channel bring-up of the module behind `selection` (DAC path bit,
  // expander sequence, codec registers); the multiplexer is deselected on
  // every path. 12121212 when the multiplexer cannot be selected.
  int init(const ao_67xx::MuxSelection& selection);
  int updateOutputType(int channel, const BOARD_AI_CHANNEL_PROP& record);
  // enable 1 sets, 0 clears the channel's DAC-mux bit (1: the
  // high-resolution path); 0x7FFFFC00 takes the channel's OutputMode.
  int updateDacMultiplexer(int channel, std::uint32_t enable);
  int updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params);

  // The output-path steps.
  int updateSourceOperationSelection(int channel, const BOARD_AI_CHANNEL_PROP& record);
  int updateChannelCoefficients(int channel, const BOARD_AI_CHANNEL_PROP& record);
  int updateRmsAvg(int channel, const BOARD_AI_CHANNEL_PROP& record, float& gain);
  int updateRangeAdj(int channel, const BOARD_AI_CHANNEL_PROP& record, float gain);

  // The waveform generator steps; each does nothing (0) unless the record's
  // Mode is "FunctionGenerator". 100010 for a failed write or a value of
  // the wrong unit kind (nothing written).
  // The channel's nibble of 0xAF8: 0 sine table, 1 ramp module (square,
  // triangle), 2 pattern memory; then the ramp parameters. A waveform code
  // above 6 clears the nibble and answers 100010.
  int updateAmplitudeGeneratorModule(int channel, const BOARD_AI_CHANNEL_PROP& record);
  int updateAmplitudeGeneratorModuleSquare(int channel, const BOARD_AI_CHANNEL_PROP& record);
  // A rise or fall shorter than 65,536 steps would not fit its 32-bit
  // increment: it is lengthened to 65,536 with -126009 (symmetry too low)
  // or -126008 (too high).
  int updateAmplitudeGeneratorModuleTriangle(int channel, const BOARD_AI_CHANNEL_PROP& record);
  int updateAmplitudeGeneratorGainOffset(int channel, const BOARD_AI_CHANNEL_PROP& record);
  int updatePatternBaseAddress(int channel, const BOARD_AI_CHANNEL_PROP& record);
  int updatePatternLength(int channel, const BOARD_AI_CHANNEL_PROP& record);
  // A pattern table of no size has no phase scale: the words get 0 and the
  // step answers 100010.
  int updatePhaseIncrement(int channel, const BOARD_AI_CHANNEL_PROP& record);
  int updatePhaseOffset(int channel, const BOARD_AI_CHANNEL_PROP& record);

 private:
  BOARD_PROP& boardRecord() const;
  // Empties this instance's cache when the board was reset since it was
  // last used.
  void followResets();

  int board_;
  param_update::ChannelUpdater_67xx_AO modules_;
  std::vector<korva_iir::IIRRegisterSet> iirCache_;
  std::uint64_t resetSeen_ = 0;
};

}  // namespace paramupdateai
