// The bring-up of the 43XX_MULTI boards.
#include "BoardInit43xxMulti.h"

#include <bitset>
#include <memory>
#include <vector>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "CalAccess_HighSpeedMulti.h"
#include "ChannelUpdateAI_HighSpeed_Multi.h"
#include "DeviceUpdater43xxMulti.h"
#include "ErrorMerge.h"
#include "HsMultiRoutes.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "TrimCommands.h"
#include "WaitClock.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace {

// Bits 22..20 and bit 6 are set. The top three are code 7, the pattern fillQuarterbridgeCompletion
// writes for a channel without a completion resistor.
constexpr std::uint32_t kBase24 = 0x700040;
// Bit 23, the same bit that fillTCA6424 writes from lowCurrent and that getCmodState and initCmod
// read back. All of these places have to change together.
constexpr std::uint32_t kLowCurrentBit = 0x800000;
// Applied with XOR. Both bits are clear in kBase24, so the pulse sets them: 0x700040 ^ 0x21000 =
// 0x721040. If the base image had one of them set, the pulse would clear it instead.
constexpr std::uint32_t kPulseToggle24 = (1u << 12) | (1u << 17);
constexpr std::uint32_t kPulse8 = 0x50;
constexpr std::uint32_t kAllOutputs = 0;
constexpr std::uint32_t kSettleMs = 20;
constexpr int kAd5627r = 0x1E;
constexpr int kBaseBoardExpander = 0x46;
constexpr std::uint32_t kBaseBoardBus = 0x4000000;

}  // namespace

namespace hs_multi {

// Replaces both expander images of one channel, the 24-bit one first. Only positive codes count as
// failures and are returned; a negative code is logged and comes back as 0. The route check has to
// stay ahead of getChannelRoute, which is asked for channels of this variant only.
int updateRelaisI2CDevices(int board, bool eightChannel, int channel, std::uint32_t image24, std::uint32_t image8) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "hs_multi::updateRelaisI2CDevices",
                                           board, channel);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  if (!hasRoute(eightChannel, channel)) return korva_trace::logResult(trace, ERR_AI_CHANNEL_NOT_VALID);
  const device_update::DeviceUpdater_43XX_MULTI updater(board);
  const ChannelRoute route = getChannelRoute(eightChannel, channel);
  const int written24 = korva_trace::logResult(trace, updater.updateTCA6424(
                                                          route,
                                                          [image24](std::bitset<24>& image) {
                                                            // The image handed in is ignored, so all 24 pins
                                                            // take the given value. The fills in updateChannel
                                                            // differ in that they change single bits.
                                                            image = std::bitset<24>(image24 & 0xFFFFFFu);
                                                            return 0;
                                                          },
                                                          true));
  // After a failed 24-bit write the 8-bit expander keeps its state, so the pulse is not applied to
  // one half of the channel alone.
  if (written24 > 0) return written24;
  const int written8 = korva_trace::logResult(trace, updater.updateTCA6408_2(
                                                         route,
                                                         [image8](std::bitset<8>& image) {
                                                           image = std::bitset<8>(image8 & 0xFFu);
                                                           return 0;
                                                         },
                                                         true));
  return written8 > 0 ? written8 : 0;
}

// The calibration index is the channel's location, not its channel number. On an invalid channel
// index is left untouched, so callers must test the result first.
int calibrationIndex(bool eightChannel, int channel, int& index) {
  if (!hasRoute(eightChannel, channel)) return ERR_AI_CHANNEL_NOT_VALID;
  index = getLocationInfo(eightChannel, channel).location;
  return 0;
}

}  // namespace hs_multi

// Brings the board up in a fixed order: relay images, pin directions, relay pulse, then trims and
// DAC power-up per channel, and last the base-board expander. Errors are collected in result while
// the remaining channels and steps still run.
int initKorva_43xx_Multi(int nBoardNo) {
  korva_trace::BoardNoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_43xx_Multi", nBoardNo);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  const bool eight = hs_multi::isEightChannelBoard(nBoardNo);
  bic::initControlRegister140(nBoardNo);
  int result = 0;
  const auto merge = [&](int rc) { board_init::mergeStep(trace, result, rc); };

  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(nBoardNo)->getBackends();
  const std::shared_ptr<paramupdateai::IfChannelUpdate> generic = backends ? backends->getChannelUpdateAI() : nullptr;
  // The cast gives null when there is no backend or the updater is of another class. The relay
  // part and initCmod are then skipped, while the trims and the DAC power-up still run. The raw
  // pointer is valid only as long as generic holds the object.
  auto* updater = dynamic_cast<paramupdateai::ChannelUpdateAI_HighSpeed_Multi*>(generic.get());
  std::vector<std::int32_t> listed;
  expandAIChannelList(listed, nBoardNo, 100000);
  // A channel beyond the variant has no port of its own: it is refused, not
  // routed to another channel's chips.
  std::vector<std::int32_t> channels;
  for (std::int32_t channel : listed) {
    if (hs_multi::hasRoute(eight, channel))
      channels.push_back(channel);
    else
      merge(ERR_AI_CHANNEL_NOT_VALID);
  }

  if (updater) {
    // The images go out before the loop below turns the pins into outputs, so that the relays
    // start from the base state and not from old output register contents.
    for (std::int32_t channel : channels) merge(hs_multi::updateRelaisI2CDevices(nBoardNo, eight, channel, kBase24, 0));

    for (std::int32_t channel : channels) {
      const hs_multi::ChannelRoute route = hs_multi::getChannelRoute(eight, channel);
      // The direction calls take an address and a bus mask but no port, so the multiplexer must
      // already point at this channel. Each step runs only if the one before gave no positive
      // code; a failure skips the rest of this channel, not the other channels.
      int step =
          i2c_generic::PCA9546::selectChannel(nBoardNo, route.address, route.busMask, static_cast<int>(route.port));
      merge(step);
      if (step <= 0) {
        step =
            i2c_generic::Set_TCA6408_Direction(nBoardNo, device_update::kMultiTca6408First, route.busMask, kAllOutputs);
        merge(step);
      }
      if (step <= 0) {
        step = i2c_generic::Set_TCA6408_Direction(nBoardNo, device_update::kMultiTca6408Second, route.busMask,
                                                  kAllOutputs);
        merge(step);
      }
      if (step <= 0)
        merge(i2c_generic::Set_TCA6424_Direction(nBoardNo, device_update::kMultiTca6424, route.busMask, kAllOutputs));
    }
    // One wait serves all channels, because the loop before it has switched them all. The bring-up
    // waits three times 20 ms, however many channels there are.
    korva::waitClock().sleepMs(kSettleMs);

    // Runs parallel to channels: base[i] belongs to channels[i], and both the pulse and the return
    // to rest use it.
    std::vector<std::uint32_t> base(channels.size(), kBase24);
    for (std::size_t i = 0; i < channels.size(); ++i) {
      // A bit 23 that reads back as set is kept through the pulse and after it: 0xF21040, then
      // 0xF00040. Otherwise the images are 0x721040, then 0x700040.
      if (updater->getCmodState(hs_multi::getChannelRoute(eight, channels[i]))) base[i] |= kLowCurrentBit;
      merge(hs_multi::updateRelaisI2CDevices(nBoardNo, eight, channels[i], base[i] ^ kPulseToggle24, kPulse8));
    }
    korva::waitClock().sleepMs(kSettleMs);

    // Ends the pulse by writing the same base images without the toggled bits and with the 8-bit
    // image back at 0.
    for (std::size_t i = 0; i < channels.size(); ++i)
      merge(hs_multi::updateRelaisI2CDevices(nBoardNo, eight, channels[i], base[i], 0));
    korva::waitClock().sleepMs(kSettleMs);
  }

  for (std::int32_t channel : channels) {
    if (updater) {
      // Runs after the last relay image, so the low-current flag that updateChannel later relies
      // on matches the state the pulse left behind.
      const int cmod = korva_trace::logResult(trace, updater->initCmod(channel));
      result = mergeErrorCode(result, cmod);
      // A positive code ends the work on this channel only; zero and negative codes let the next
      // step run.
      if (cmod > 0) continue;
    }
    const int cmr = korva_trace::logResult(trace, CmdUpdateResCMR(nBoardNo, 0, channel));
    result = mergeErrorCode(result, cmr);
    if (cmr > 0) continue;
    const int ctrim = korva_trace::logResult(trace, CmdUpdateCTRIMM(nBoardNo, 0, channel));
    result = mergeErrorCode(result, ctrim);
    if (ctrim > 0) continue;
    // The DAC sits on the channel's own segment: route to it first, so
    // that the power-up does not reach whatever port was selected last.
    const hs_multi::ChannelRoute route = hs_multi::getChannelRoute(eight, channel);
    const int routed =
        i2c_generic::PCA9546::selectChannel(nBoardNo, route.address, route.busMask, static_cast<int>(route.port));
    merge(routed);
    if (routed > 0) continue;
    merge(AD5XX7::I2C_PowerUpDownAD5627R(nBoardNo, kAd5627r, 2, true));
  }

  merge(i2c_generic::Set_TCA6424_Direction(nBoardNo, kBaseBoardExpander, kBaseBoardBus, kAllOutputs));
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(nBoardNo)->getRawBoard();
  // Without a board record the count is 0 and the loop does nothing. The loop covers the board's
  // maximum channel count, not the filtered list above.
  const std::uint32_t count = record ? record->FeatureInfo.Board.MaxChannelCountAI : 0;
  for (std::uint32_t channel = 0; channel < count; ++channel)
    setChannelControlBitsTCA6424(nBoardNo, static_cast<int>(channel), 1, 0);
  return result;
}

namespace cal {

// The scaling data are looked up by location. out is written only on success, so a caller's
// earlier value survives an error.
int CalAccess_HighSpeedMulti::getScalingChannel(int board, int channel, std::int32_t& out) {
  int index = 0;
  const int result = hs_multi::calibrationIndex(hs_multi::isEightChannelBoard(board), channel, index);
  if (result != 0) return result;
  out = index;
  return 0;
}

}  // namespace cal
