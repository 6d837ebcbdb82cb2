// The legacy clock paths: a synthesiser (the board's clock synthesiser back
// end), the FPGA's source divider, the ADC mode bits and, on some
// generations, the LR-clock skipper. Five generations share one road.
#pragma once
#include <cstdint>
#include <memory>

#include "BoardBackendInterfaces.h"

namespace acq_clk {

// BAR1 0x84 bits 0..15: the synthesiser's divider times "SampleRateDivider"
// (1 when the board does not run from "PLL_CLK" or "ExtClk" is on, 0 in
// external clock mode). 100010 for a divider that does not fit the 16 bits
// or a failed register access (nothing written then).
int setAcqSrcDiv(int boardno, int plldivider);

class AcqClkPathLegacyBase : public IfAcqClk {
 public:
  explicit AcqClkPathLegacyBase(int board) : m_board_no(board) {}
  // The synthesiser's rate for a wanted rate; 0 without a synthesiser
  // (*actual untouched).
  int calculateSamplingRate(float wanted_sampling_rate, double* actual) override;
  // Synthesiser, source divider, ADC mode bits, skipper. 100010 without a
  // synthesiser.
  int updateClockPath() override;
  std::uint32_t getAdcConMask() override = 0;
  // BAR1 0x7C: the mask's bits replaced by the mode's field bits.
  virtual int setAdcConMode(std::uint32_t adc_mode);
  virtual std::uint32_t getAdcConModeBits(int mode) = 0;
  virtual int setLRClockSkipper() { return 0; }

  int m_board_no;  // read by the traces

 protected:
  // The common road; `mergeSkipper` folds the skipper's result into it.
  int updateCommonClockPath(bool mergeSkipper);
};

class AcqClkPathLegacyGen1 : public AcqClkPathLegacyBase {
 public:
  using AcqClkPathLegacyBase::AcqClkPathLegacyBase;
  std::uint32_t getAdcConMask() override { return 0x0C; }
  std::uint32_t getAdcConModeBits(int mode) override;
};

// Gen1 with the ADC mode in every channel's shift register and the
// oversampling skipper.
class AcqClkPathLegacyGen1HV : public AcqClkPathLegacyGen1 {
 public:
  using AcqClkPathLegacyGen1::AcqClkPathLegacyGen1;
  int updateClockPath() override { return updateCommonClockPath(true); }
  int setAdcConMode(std::uint32_t adc_mode) override;
  int setLRClockSkipper() override;
  int setAdcModeSpi(std::uint32_t adc_mode);
};

class AcqClkPathLegacyGen2 : public AcqClkPathLegacyBase {
 public:
  using AcqClkPathLegacyBase::AcqClkPathLegacyBase;
  std::uint32_t getAdcConMask() override { return 0x1C; }
  std::uint32_t getAdcConModeBits(int mode) override;
};

// Gen2 with the ADC mode in every channel's I/O expander and the skipper
// with the LR divider of three modes.
class AcqClkPathLegacyGen2Multi : public AcqClkPathLegacyBase {
 public:
  using AcqClkPathLegacyBase::AcqClkPathLegacyBase;
  int updateClockPath() override;
  std::uint32_t getAdcConMask() override { return 0x0C; }
  std::uint32_t getAdcConModeBits(int mode) override;
  int setAdcConMode(std::uint32_t adc_mode) override;
  int setLRClockSkipper() override;
  int setAcdModeMux(std::uint32_t adc_mode);
};

// Gen2 with seven ADC modes and their LR dividers in the skipper.
class AcqClkPathLegacyGen2Skipper : public AcqClkPathLegacyBase {
 public:
  using AcqClkPathLegacyBase::AcqClkPathLegacyBase;
  int updateClockPath() override;
  std::uint32_t getAdcConMask() override { return 0x1C; }
  std::uint32_t getAdcConModeBits(int mode) override;
  int setLRClockSkipper() override;
};

// The legacy path "Updater/AcqClkPathType" names; empty for other names.
std::shared_ptr<IfAcqClk> createLegacyAcqClkPath(int board);
// Registers the five legacy names in the clock-path slot.
void registerLegacyAcqClkBackends();

}  // namespace acq_clk
