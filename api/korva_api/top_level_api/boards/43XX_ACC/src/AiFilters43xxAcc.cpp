// The filters of the 43xx ACC AI channels: the two IIR stages of each
// channel in the FPGA, the analog low-pass of the front end and the delay
// the low-pass stage adds, set up by the steps the 43xx families share
// (Filters43xx.h) at the channel's device location and FPGA location.
#include <bitset>
#include <cstdint>

#include "ChannelUpdateAI_43XX_ACC.h"
#include "Filters43xx.h"

namespace paramupdateai {
namespace {

// Behind the automatic analog coupling of 0.16 or 3.5 Hz the high-pass
// stage only flattens the response.
constexpr float kAutoCouplingCorners[] = {0.16f, 3.5f};

constexpr Filters43xxFamily kFamily{
    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateDigitalFilters",
    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateDigitalFilter",
    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateAiKorvaIIR",
    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateLowPassFilter",
    "paramupdateai::ChannelUpdateAI_43XX_ACC::updateEffectiveDelayCompensation",
    kAutoCouplingCorners,
};

// The channels as the shared steps see them: eight front ends, two a
// multiplexer port, the stages as BAR1 0x248 describes them.
class Channels final : public Filters43xxChannels {
 public:
  Channels(int board, BOARD_PROP* record, const Iir43xxConfiguration& configuration,
           const device_update::DeviceUpdater_43XX_ACC& devices,
           std::vector<std::map<int, korva_iir::IIRRegisterSet>>& cache)
      : board_(board), record_(record), configuration_(configuration), devices_(devices), cache_(cache) {}

  int board() const override { return board_; }
  BOARD_PROP* boardRecord() const override { return record_; }
  bool hasFilterChannel(int channel) const override { return channel >= 0 && channel < kAcc43xxChannels; }
  bool addressable(int channel) const override {
    return record_ && hasFilterChannel(channel) &&
           static_cast<std::uint32_t>(channel) < record_->FeatureInfo.Board.MaxChannelCountAI;
  }
  int filterLocation(int channel) const override { return getLocationInfo(channel).location; }
  const Iir43xxConfiguration& iirConfiguration() const override { return configuration_; }
  std::vector<std::map<int, korva_iir::IIRRegisterSet>>& registerCache() override { return cache_; }
  int updateFrontEnd(int channel, const Fill24& fill) override {
    return devices_.updateTCA6424(getDeviceLocation(channel), fill, false);
  }

 private:
  int board_;
  BOARD_PROP* record_;
  const Iir43xxConfiguration& configuration_;
  const device_update::DeviceUpdater_43XX_ACC& devices_;
  std::vector<std::map<int, korva_iir::IIRRegisterSet>>& cache_;
};

}  // namespace

int ChannelUpdateAI_43XX_ACC::updateDigitalFilters(int channel) {
  Channels channels(board_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).updateDigitalFilters(channel);
}

int ChannelUpdateAI_43XX_ACC::updateDigitalFilter(int channel, int stage) {
  Channels channels(board_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).updateDigitalFilter(channel, stage);
}

int ChannelUpdateAI_43XX_ACC::getIIRFilterParams(int channel, int stage, korva_iir::IIRFilterParams& params) {
  Channels channels(board_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).getIIRFilterParams(channel, stage, params);
}

int ChannelUpdateAI_43XX_ACC::updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage,
                                               std::uint8_t layoutFlag) {
  Channels channels(board_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).updateAiKorvaIIR(channel, params, stage, layoutFlag);
}

int ChannelUpdateAI_43XX_ACC::updateLowPassFilter(int channel, const korva_iir::IIRFilterParams& params) {
  Channels channels(board_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).updateLowPassFilter(channel, params);
}

int ChannelUpdateAI_43XX_ACC::updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) {
  Channels channels(board_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).updateEffectiveDelayCompensation(channel, record);
}

}  // namespace paramupdateai
