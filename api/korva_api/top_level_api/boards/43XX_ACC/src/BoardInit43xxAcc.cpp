// The bring-up of the 43xx ACC boards.
#include "BoardInit43xxAcc.h"

#include <bitset>
#include <memory>
#include <vector>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "ChannelUpdateAI_43XX_ACC.h"
#include "DeviceUpdater43xxAcc.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "SharedHelpers.h"
#include "TraceResultLog.h"
#include "TrimCommands.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace {

// The relay patterns: the base images, and the pulse that toggles TCA6424
// bits 12 and 17 and TCA6408 bits 4 and 5 once.
constexpr std::uint32_t kBase24 = 0x100080;
constexpr std::uint32_t kBase8 = 0;
// The pulse differs from the base image by 0x121080 ^ 0x100080 = 0x21000, which is bits 17 and 12;
// bits 20 and 7 stay high in both, so only the pulsed outputs move.
constexpr std::uint32_t kPulse24 = 0x121080;
constexpr std::uint32_t kPulse8 = 0x30;
// In the direction registers of these expanders a 0 bit makes the pin an output and a 1 bit an
// input.
constexpr std::uint32_t kAllOutputs = 0;
constexpr std::uint32_t kSettleMs = 20;

struct RelayImages {
  std::uint32_t image24;
  std::uint32_t image8;
};

}  // namespace

namespace korva_43xx_acc {

// Both fills start from 0 because the reads are skipped, so the given images replace all outputs
// of the two chips, not only the bits that differ. A null image pointer drives that chip's outputs
// low. The channel is not checked here; the device location holds for 0..7.
int updateRelaisI2CDevices(int nBoardNo, int channel, const std::uint32_t* image24, const std::uint32_t* image8) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__,
                                           "korva_43xx_acc::updateRelaisI2CDevices", nBoardNo, channel);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  const device_update::DeviceUpdater_43XX_ACC updater(nBoardNo);
  const device_update::DeviceLocation location = paramupdateai::getDeviceLocation(channel);
  const std::uint32_t wide = image24 ? *image24 : 0;
  const std::uint32_t narrow = image8 ? *image8 : 0;
  const int written24 = korva_trace::logResult(trace, updater.updateTCA6424(
                                                          location,
                                                          [wide](std::bitset<24>& image) {
                                                            image = std::bitset<24>(wide & 0xFFFFFFu);
                                                            return 0;
                                                          },
                                                          true));
  if (written24 > 0) return written24;
  const int written8 = korva_trace::logResult(trace, updater.updateTCA6408_2(
                                                         location,
                                                         [narrow](std::bitset<8>& image) {
                                                           image = std::bitset<8>(narrow & 0xFFu);
                                                           return 0;
                                                         },
                                                         true));
  // Warnings of either write are logged only.
  return written8 > 0 ? written8 : 0;
}

}  // namespace korva_43xx_acc

int initKorva_43xx_ACC(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_43xx_ACC", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  bic::initControlRegister140(nBoardNo);
  int result = 0;
  const auto merge = [&](int rc) { board_init::mergeStep(trace, result, rc); };

  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getBackends();
  const std::shared_ptr<paramupdateai::IfChannelUpdate> updater = backends ? backends->getChannelUpdateAI() : nullptr;
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, nBoardNo, 100000);

  // A null updater fails this cast too. Such a board skips the relay sequence and goes straight to
  // the trims.
  if (dynamic_cast<paramupdateai::ChannelUpdateAI_43XX_ACC*>(updater.get())) {
    // The first and the third pass read the same entries, so the relays return to exactly the
    // images they started from.
    std::vector<RelayImages> base(channels.size(), RelayImages{kBase24, kBase8});
    for (std::size_t i = 0; i < channels.size(); ++i)
      merge(korva_43xx_acc::updateRelaisI2CDevices(nBoardNo, channels[i], &base[i].image24, &base[i].image8));

    // Every pin of the three expanders an output.
    for (std::int32_t channel : channels) {
      // The base images were written before this loop because the expanders latch output levels
      // even while their pins are inputs: once the direction changes, the relay pins drive the
      // base pattern at once. The first TCA6408 gets only its direction here, no image.
      const device_update::DeviceLocation location = paramupdateai::getDeviceLocation(channel);
      int step = i2c_generic::PCA9546::selectChannel(nBoardNo, location.muxAddress, location.busMask,
                                                     static_cast<int>(location.port));
      merge(step);
      // A positive code ends the work on this channel, since without its port routed the next
      // write could reach the chips of the port selected before. Zero and negative codes
      // (warnings) go on. The next channel starts afresh with its own port selection.
      if (step <= 0) {
        step = i2c_generic::Set_TCA6408_Direction(nBoardNo, device_update::kTca6408FirstAddress, location.busMask,
                                                  kAllOutputs);
        merge(step);
      }
      if (step <= 0) {
        step = i2c_generic::Set_TCA6408_Direction(nBoardNo, device_update::kTca6408SecondAddress, location.busMask,
                                                  kAllOutputs);
        merge(step);
      }
      if (step <= 0)
        merge(i2c_generic::Set_TCA6424_Direction(nBoardNo, device_update::kTca6424Address, location.busMask,
                                                 kAllOutputs));
    }
    apiSleepMs(kSettleMs);

    // Each phase writes the whole channel list before its wait, so the three waits cost 60 ms in
    // total however many channels there are.
    for (std::int32_t channel : channels)
      merge(korva_43xx_acc::updateRelaisI2CDevices(nBoardNo, channel, &kPulse24, &kPulse8));
    apiSleepMs(kSettleMs);

    for (std::size_t i = 0; i < channels.size(); ++i)
      merge(korva_43xx_acc::updateRelaisI2CDevices(nBoardNo, channels[i], &base[i].image24, &base[i].image8));
    apiSleepMs(kSettleMs);
  }

  for (std::int32_t channel : channels) {
    const int cmr = korva_trace::logResult(trace, CmdUpdateResCMR(nBoardNo, 0, channel));
    // The test below uses this channel's own code, not the merged result: that may already hold an
    // error of an earlier step or channel, which would wrongly suppress this channel's C-trim.
    result = mergeErrorCode(result, cmr);
    if (cmr <= 0) merge(CmdUpdateCTRIMM(nBoardNo, 0, channel));
  }
  return result;
}
