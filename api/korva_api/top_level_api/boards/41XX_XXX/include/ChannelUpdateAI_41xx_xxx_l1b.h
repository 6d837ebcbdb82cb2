// The AI channel updater of the 41xx l1b boards: the front end of the
// plain 41xx updater plus, on the bus 0x8000000, an excitation voltage
// source per channel 0..5 (a DAC7678 channel set from the calibration table
// of the base EEPROM document), the PCA9554 switching each channel's
// excitation voltage and the PCA9554 switching each channel's shunt.
#pragma once
#include <cstdint>
#include <map>

#include "ChannelUpdateAI_41xx_xxx.h"
#include "ValueUnit.h"

namespace paramupdateai {

class ChannelUpdateAI_41xx_xxx_l1b : public ChannelUpdateAI_41xx_xxx {
 public:
  // Voltage (V) to DAC code, ordered by voltage.
  using ExcitationCalTable = std::map<float, std::uint16_t>;
  struct ExcitationDacValue {
    VALUEUNIT excitation{0.0f, 0xFFFF0000u};
    std::uint16_t code = 0;
  };

  explicit ChannelUpdateAI_41xx_xxx_l1b(int board);

  // 1.0, or in the "Current" mode the correction of the current shunt.
  int updateSpecialGain(int channel) override;
  // True: unused channels are updated too, so that their excitation
  // voltage goes off.
  bool needsUnusedChannelUpdate(int channel) override;

  // The DAC code for the excitation voltage, interpolated (or extrapolated
  // from the two outermost points) in the channel's calibration table and
  // kept within the DAC's 12 bits (-122111 when limited). 100010 without a
  // table of two points or more; `output` is then untouched.
  int GetExcitationDACValues_Volt(int channel, const VALUEUNIT& excitation, ExcitationDacValue& output);
  // The calibration table of the channel that serves the voltage, and its
  // tag. 100010 for an excitation that is no voltage, no applicable
  // method node, a tag of -1 or no calibration node of the channel.
  int GetExcitationCalData(int channel, const VALUEUNIT& excitation, ExcitationCalTable& table, std::uint32_t& tag);

 protected:
  const TraceNames& traceNames() const override;
  // Excitation current bits for used channels, the excitation voltage
  // through the DAC, and the voltage switch.
  int updateExcitation(korva_trace::ChannelnoTrace& trace, int channel, std::uint32_t& word) override;
  // The shunt switch.
  int updateChannelSwitches(korva_trace::ChannelnoTrace& trace, int channel, std::uint32_t& word) override;

 private:
  int updateExcitationSwitch(korva_trace::ChannelnoTrace& trace, int channel, bool on);
};

}  // namespace paramupdateai
