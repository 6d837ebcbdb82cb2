// The AI channel updater of the 43xx ACC boards ("AiUpdate_43xx_ACC"): up
// to eight voltage and IEPE channels, each with its own front end behind a
// PCA9546 port (DeviceUpdater43xxAcc.h): a TCA6424 for range, coupling,
// input routing, 1 MOhm input and the analog low-pass; the second TCA6408
// (on channel 0 the board's reference routing); an MCP4725 for the IEPE
// current. In the FPGA: one input-mode nibble per channel in BAR1 0x40C0,
// two IIR stages per channel (stage 0 the low-pass at 0x2F0, stage 1 the
// high-pass at 0x2F4) and the linearization tables.
//
// Even channels sit on bus 0x40000, odd ones on 0x80000, two channels a
// multiplexer port; the FPGA places channel c at location c / 2 (even) or
// (c - 1) / 2 + 4 (odd).
#pragma once
#include <bitset>
#include <cstdint>
#include <map>
#include <vector>

#include "Ai43xxUpdaterBase.h"
#include "BoardProp.h"
#include "DeviceUpdater43xxAcc.h"
#include "ExcitationCalculator.h"
#include "IirFilterDesign.h"
#include "IirFilterHwSetup.h"

namespace cal {
class IfCalAccess;
}

namespace paramupdateai {

// Where the FPGA keeps a channel: the half of the board (0 even, 1 odd
// channels) and the location 0..7 of its input-mode nibble, IIR filter and
// linearization table.
struct location_info {
  int hw_channel_a_h = 0;
  int location = 0;
};

inline constexpr int kAcc43xxChannels = 8;

// For channels 0..7.
device_update::DeviceLocation getDeviceLocation(int channel);
location_info getLocationInfo(int channel);

class ChannelUpdateAI_43XX_ACC final : public Ai43xxUpdaterBase {
 public:
  explicit ChannelUpdateAI_43XX_ACC(int board);
  ~ChannelUpdateAI_43XX_ACC() override;

  // Reads the IIR configuration from BAR1 0x248; a failed read keeps the
  // one held before. 0.
  int initFromBoard() override;
  int updateSpecialGain(int channel) override;    // 1.0; 0
  int updateSpecialOffset(int channel) override;  // 0; 0
  // Input-mode nibble, IEPE current, both expanders, both IIR stages with
  // the analog low-pass, the linearization; every step runs, results
  // merged. 120012 for a channel outside 0..7 or beyond the board's AI
  // channels, nothing written.
  int updateChannel(int channel) override;
  // Channel 0's board-wide bits again, after every channel's update.
  int finalizeUpdate() override;
  int updateShuntResistance(BOARD_AI_CHANNEL_PROP& record) override;  // 0
  // The IIR low-pass's group delay in "iirfilter_delay" (ns, plus 1000),
  // or the not-supported marker without an active stage.
  int updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) override;
  int updateDigitalFilters(int channel) override;
  // True when the channel is AC coupled.
  bool isHighPassActive(int channel) override;

  // The second TCA6408: the board's "ExtRef" (bit 4) and "CalSource" (bit
  // 5) routing on channel 0; 100010 when more than one of "Short",
  // "CalSource" and "ExtRef" is in use (bits 5..4 left).
  int fillTCA6408_2(const BOARD_AI_CHANNEL_PROP& record, bool channelIsZero, std::bitset<8>& image);
  int fillTCA6424(int channel, const BOARD_AI_CHANNEL_PROP& record, bool channelIsZero, bool anyShort,
                  bool anyCalSource, cal::IfCalAccess* access, std::bitset<24>& image);

  // The filter members: one stage (0 low-pass, 1 high-pass) from the
  // channel's settings, its parameters, its registers and the analog
  // low-pass that follows the low-pass stage.
  int updateDigitalFilter(int channel, int stage);
  int getIIRFilterParams(int channel, int stage, korva_iir::IIRFilterParams& params);
  int updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage, std::uint8_t layoutFlag);
  int updateLowPassFilter(int channel, const korva_iir::IIRFilterParams& params);

 private:
  BOARD_PROP* boardRecord() const;
  // 0..7 and below the board's AI channels.
  bool addressable(int channel) const;
  int updateExcitation(int channel, const BOARD_AI_CHANNEL_PROP& record, ExcVals& excitation);
  int updateExpanders(int channel, bool channelIsZero);

  device_update::DeviceUpdater_43XX_ACC deviceUpdater_;
  ExcitationCalculator iepeCalculator_;
  bool m_was_low_current = false;
};

}  // namespace paramupdateai
