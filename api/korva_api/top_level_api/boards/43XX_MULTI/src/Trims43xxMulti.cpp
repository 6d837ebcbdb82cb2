// The common-mode and high-frequency trims of the 43XX_MULTI channels: the
// divider compensation capacitors (first TCA6408), the divider
// compensation resistor (TPL0401) and the gain compensation resistor (low
// nibble of the second TCA6408), from the nodes of the channel's base
// calibration.
#include <bitset>
#include <cstdint>
#include <vector>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "ChannelBaseCalNode.h"
#include "ChannelUpdateAI_HighSpeed_Multi.h"
#include "ErrorMerge.h"
#include "HsMultiCodes.h"
#include "TraceResultLog.h"
#include "TrimNodeParsers.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace paramupdateai {
namespace {

using hs_multi_codes::logMerge;

pugi::xml_node trimNode(int board, int channel, const char* path) {
  return findChannelAINodeBase(board, channel).first_element_by_path(path);
}

}  // namespace

template <class PerChannel>
int ChannelUpdateAI_HighSpeed_Multi::forTrimChannels(int channelno_or_all, PerChannel perChannel) {
  // One channel (not all, 100000, nor the group, 100001) beyond the variant
  // is refused even when the board lists no such channel.
  if (channelno_or_all < 100000 && !hs_multi::hasRoute(eightChannel_, channelno_or_all))
    return ERR_AI_CHANNEL_NOT_VALID;
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, board_, channelno_or_all);
  // Every listed channel has a port of its own, or nothing is trimmed.
  for (std::int32_t channel : channels)
    if (!hs_multi::hasRoute(eightChannel_, channel)) return ERR_AI_CHANNEL_NOT_VALID;
  int result = 0;
  for (std::int32_t channel : channels) result = mergeErrorCode(result, perChannel(channel));
  return result;
}

int ChannelUpdateAI_HighSpeed_Multi::updateDividerCompCapCMR(int channelno_or_all) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateDividerCompCapCMR",
                                           board_, channelno_or_all);
  return korva_trace::logResult(
      trace, forTrimChannels(channelno_or_all, [&](int channel) {
        return logMerge(trace, 0,
                        deviceUpdater_.updateTCA6408_1(
                            hs_multi::getChannelRoute(eightChannel_, channel), [&](std::bitset<8>& image) {
                              int negative = 0;
                              int positive = 0;
                              const std::uint8_t n = trim_nodes::tryParseNodeInt(
                                  trimNode(board_, channel, "DividerCapTuningNeg/ID0"), &negative);
                              const std::uint8_t p = trim_nodes::tryParseNodeInt(
                                  trimNode(board_, channel, "DividerCapTuningPos/ID0"), &positive);
                              image = std::bitset<8>(static_cast<unsigned>(((n & 0xFu) << 4) | (p & 0xFu)));
                              return mergeErrorCode(mergeErrorCode(0, negative), positive);
                            }));
      }));
}

int ChannelUpdateAI_HighSpeed_Multi::updateDividerCompResCMR(int channelno_or_all) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateDividerCompResCMR",
                                           board_, channelno_or_all);
  return korva_trace::logResult(
      trace, forTrimChannels(channelno_or_all, [&](int channel) {
        int status = 0;
        const std::uint8_t wiper =
            trim_nodes::tryParseNodeIntDividerRes(trimNode(board_, channel, "DividerResTuning/ID0"), &status);
        const int result = logMerge(trace, 0, status);
        return logMerge(trace, result,
                        deviceUpdater_.updateTPL0401(hs_multi::getChannelRoute(eightChannel_, channel), wiper));
      }));
}

int ChannelUpdateAI_HighSpeed_Multi::updateGainCompResCMR(int channelno_or_all) {
  korva_trace::BoardnoChannelnoTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                           "paramupdateai::ChannelUpdateAI_HighSpeed_Multi::updateGainCompResCMR",
                                           board_, channelno_or_all);
  return korva_trace::logResult(trace, forTrimChannels(channelno_or_all, [&](int channel) {
                                  return logMerge(trace, 0,
                                                  deviceUpdater_.updateTCA6408_2(
                                                      hs_multi::getChannelRoute(eightChannel_, channel),
                                                      [&](std::bitset<8>& image) {
                                                        int status = 0;
                                                        const std::uint8_t gain = trim_nodes::tryParseNodeIntGainRes(
                                                            trimNode(board_, channel, "GainResTuning/ID0"), &status);
                                                        image = (image & std::bitset<8>(0xF0)) |
                                                                std::bitset<8>(gain & 0xFu);
                                                        return status;
                                                      },
                                                      false));
                                }));
}

}  // namespace paramupdateai
