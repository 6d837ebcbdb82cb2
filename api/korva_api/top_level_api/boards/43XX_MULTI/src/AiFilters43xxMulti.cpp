// The filters of the 43XX_MULTI AI channels: the two IIR stages of each
// channel in the FPGA, the analog low-pass of the front end and the delay
// the low-pass stage adds, set up by the steps the 43xx families share
// (Filters43xx.h) at the channel's route and location.
#include <bitset>
#include <cstdint>

#include "ChannelUpdateAI_HighSpeed_Multi.h"
#include "Filters43xx.h"

namespace paramupdateai {
namespace {

// Behind the automatic analog coupling (0.16 Hz) the high-pass stage only
// flattens the response.
constexpr float kAutoCouplingCorners[] = {0.16f};

constexpr Filters43xxFamily kFamily{
    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateDigitalFilters",
    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateDigitalFilter",
    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateAiKorvaIIR",
    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateLowPassFilter",
    "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateEffectiveDelayCompensation",
    kAutoCouplingCorners,
};

// The channels as the shared steps see them: a route and location of the
// variant per channel, the stages as BAR1 0x248 describes them.
class Channels final : public Filters43xxChannels {
 public:
  Channels(int board, bool eightChannel, BOARD_PROP* record, const Iir43xxConfiguration& configuration,
           const device_update::DeviceUpdater_43XX_MULTI& devices,
           std::vector<std::map<int, korva_iir::IIRRegisterSet>>& cache)
      : board_(board),
        eightChannel_(eightChannel),
        record_(record),
        configuration_(configuration),
        devices_(devices),
        cache_(cache) {}

  int board() const override { return board_; }
  BOARD_PROP* boardRecord() const override { return record_; }
  bool hasFilterChannel(int channel) const override { return hs_multi::hasRoute(eightChannel_, channel); }
  bool addressable(int channel) const override { return record_ && hasFilterChannel(channel); }
  int filterLocation(int channel) const override { return hs_multi::getLocationInfo(eightChannel_, channel).location; }
  const Iir43xxConfiguration& iirConfiguration() const override { return configuration_; }
  std::vector<std::map<int, korva_iir::IIRRegisterSet>>& registerCache() override { return cache_; }
  int updateFrontEnd(int channel, const Fill24& fill) override {
    return devices_.updateTCA6424(hs_multi::getChannelRoute(eightChannel_, channel), fill, false);
  }

 private:
  int board_;
  bool eightChannel_;
  BOARD_PROP* record_;
  const Iir43xxConfiguration& configuration_;
  const device_update::DeviceUpdater_43XX_MULTI& devices_;
  std::vector<std::map<int, korva_iir::IIRRegisterSet>>& cache_;
};

}  // namespace

int ChannelUpdateAI_HighSpeed_Multi::updateDigitalFilters(int channel) {
  Channels channels(board_, eightChannel_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).updateDigitalFilters(channel);
}

int ChannelUpdateAI_HighSpeed_Multi::updateDigitalFilter(int channel, int stage) {
  Channels channels(board_, eightChannel_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).updateDigitalFilter(channel, stage);
}

int ChannelUpdateAI_HighSpeed_Multi::getIIRFilterParams(int channel, int stage, korva_iir::IIRFilterParams& params) {
  Channels channels(board_, eightChannel_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).getIIRFilterParams(channel, stage, params);
}

int ChannelUpdateAI_HighSpeed_Multi::updateAiKorvaIIR(int channel, const korva_iir::IIRFilterParams& params, int stage,
                                                      std::uint8_t base) {
  Channels channels(board_, eightChannel_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).updateAiKorvaIIR(channel, params, stage, base);
}

int ChannelUpdateAI_HighSpeed_Multi::updateLowPassFilter(int channel, const korva_iir::IIRFilterParams& params) {
  Channels channels(board_, eightChannel_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).updateLowPassFilter(channel, params);
}

int ChannelUpdateAI_HighSpeed_Multi::updateEffectiveDelayCompensation(int channel, BOARD_AI_CHANNEL_PROP& record) {
  Channels channels(board_, eightChannel_, boardRecord(), iirConfiguration_, deviceUpdater_, iirRegisterCache);
  return Filters43xx(kFamily, channels).updateEffectiveDelayCompensation(channel, record);
}

}  // namespace paramupdateai
