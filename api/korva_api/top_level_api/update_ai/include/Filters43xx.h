// The filters of the 43xx ACC and 43XX_MULTI AI channels, which both
// families set up alike: two IIR stages per channel in the FPGA (stage 0 the
// low-pass, stage 1 the high-pass, designed as a high-pass whatever its
// section table), the analog low-pass of the channel's front end (TCA6424
// bits 5..4), which follows the IIR low-pass when the channel leaves the
// choice to the board, and the delay the low-pass stage adds. A family
// names its traces and the high-pass corners its automatic coupling
// flattens (`Filters43xxFamily`) and hands its channels in
// (`Filters43xxChannels`); its filter members forward to `Filters43xx`.
#pragma once
#include <bitset>
#include <cstdint>
#include <functional>
#include <map>
#include <span>
#include <vector>

#include "Ai43xxUpdaterBase.h"
#include "BoardProp.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"

namespace paramupdateai {

struct Filters43xxFamily {
  // The names the family's filter members trace with.
  const char* updateDigitalFilters;
  const char* updateDigitalFilter;
  const char* updateAiKorvaIIR;
  const char* updateLowPassFilter;
  const char* updateEffectiveDelayCompensation;
  // Behind the automatic analog coupling a high-pass stage at one of these
  // corners (Hz, compared in single precision) only flattens the response:
  // its corner moves to 0.05 Hz.
  std::span<const float> autoCouplingCorners;
};

// What the shared steps read and write of a family's updater.
class Filters43xxChannels {
 public:
  using Fill24 = std::function<int(std::bitset<24>&)>;

  virtual ~Filters43xxChannels() = default;
  virtual int board() const = 0;
  virtual BOARD_PROP* boardRecord() const = 0;
  // The channel has a front end and an FPGA filter channel on the variant.
  virtual bool hasFilterChannel(int channel) const = 0;
  // The board record is there and the channel has a front end.
  virtual bool addressable(int channel) const = 0;
  // The FPGA filter channel (the channel's location).
  virtual int filterLocation(int channel) const = 0;
  // The stages as the board describes them: section counts and tables.
  virtual const Iir43xxConfiguration& iirConfiguration() const = 0;
  // Per channel and stage the register writes last sent.
  virtual std::vector<std::map<int, korva_iir::IIRRegisterSet>>& registerCache() = 0;
  // The channel's TCA6424 image, read first, changed by `fill` and written.
  virtual int updateFrontEnd(int channel, const Fill24& fill) = 0;
};

class Filters43xx {
 public:
  Filters43xx(const Filters43xxFamily& family, Filters43xxChannels& channels) : family_(family), channels_(channels) {}

  // Both stages (a failing one does not stop the other), then the delay
  // compensation; the stages' results merged.
  int updateDigitalFilters(int channel);
  // One stage (0 low-pass, 1 high-pass) from the channel's settings.
  int updateDigitalFilter(int channel, int stage);
  // The stage's parameters: stage 0 from the IIR low-pass setting; stage 1
  // bypassed behind the IEPE supply, else from the IIR high-pass setting.
  // Any other stage: 0, parameters untouched.
  int getIIRFilterParams(int channel, int stage, korva_iir::IIRFilterParams& params) const;
  // The stage's registers at the channel's location (only those that
  // changed since the last write), and after stage 0 the analog low-pass.
  // 769 for a channel at or beyond the board's AI channels, 120012 beyond
  // the variant; 100010 for a stage without register layout.
  int updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage, std::uint8_t base);
  // Bits 5..4 of the front end by the analog low-pass entry; under "Auto"
  // the entry `lowPassFor` chooses, the channel left asking for "Auto".
  int updateLowPassFilter(int channel, const korva_iir::IIRFilterParams& params);
  // "iirfilter_delay": the IIR low-pass's group delay in ns plus 1000, or
  // the not-supported marker without an active stage.
  int updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) const;

 private:
  const Filters43xxFamily& family_;
  Filters43xxChannels& channels_;
};

// The analog low-pass (Hz) that follows the IIR low-pass: 2 MHz without an
// active stage or above 167 kHz, 500 kHz above 30 kHz, else 100 kHz.
float lowPassFor(const korva_iir::IIRFilterParams& params);

// The delay "iirfilter_delay" holds for the IIR low-pass's parameters.
std::uint32_t effectiveFilterDelay(const korva_iir::IIRFilterParams& params);

}  // namespace paramupdateai
