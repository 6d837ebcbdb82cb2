// The AI update command: the pass, then the board-wide consequences of the
// channel settings.
#include "ParamUpdateChannelAi.h"

#include <algorithm>
#include <vector>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardIdentity.h"
#include "ChannelPropSupport.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "TraceResultLog.h"
#include "korva_core/Seams.h"
#include "paramupdateai.h"
#include "signatures/SharedSignatures.h"
#include "system_sim/SimulatorSingleton.h"

namespace {

constexpr std::uint32_t kNoResolution = 0x7FFFFC00u;
constexpr std::uint32_t kAiChannelKind = 0;

// Gives the bytes of one sample. The no-resolution value counts as 16 bits; a width outside the
// list, such as 20, gives 0, which goes into the channel configuration without an error.
std::uint32_t avalonSampleSize(std::uint32_t resolution) {
  switch (resolution) {
    case 16:
    case kNoResolution:
      return 2;
    case 24:
      return 3;
    case 32:
      return 4;
    default:
      return 0;
  }
}

// The pointer can be null, so callers test it before asking for a view. Holding the shared_ptr in
// the caller keeps the backends alive while a view is in use.
std::shared_ptr<KorvaBoardBackends> backendsOf(int board) {
  return getBoardMgr().part<BoardBackendAccess>(board)->getBackends();
}

}  // namespace

// The board index is used unchecked for the part lookup and the record, so the caller has to check
// its range first, as ParamUpdateChannelAI does.
AIChannelConfig makeAIChannelConfig(int board) {
  const BoardIdentity& object = *getBoardMgr().part<BoardIdentity>(board);
  const BOARD_PROP& record = g_boardProps[board];
  const std::uint32_t installed = std::min<std::uint32_t>(record.FeatureInfo.Declared.AI, 32);
  const std::uint32_t resolution = record.SampleRateInfo[0].Resolution;
  // Exactly 1 counts as used; any other value of the flag leaves the channel out.
  const auto used = [&record](std::uint32_t i) { return i < 32 && record.AiChnProp[i].Used == 1; };
  AIChannelConfig config;
  if (object.getFpgaType() == FpgaType::Legacy && resolution == 16) {
    config.sampleSize = 2;
    // One used channel brings in the whole pair. With 4 channels and 0 and 3 used, both pairs
    // count and give 4 slots; with 3 channels and only 2 used, the last pair has no partner and
    // still gives 2. The check against the installed count keeps a flag beyond the last channel
    // from counting.
    for (std::uint32_t first = 0; first < installed; first += 2)
      if (used(first) || (first + 1 < installed && used(first + 1))) config.channelSlots += 2;
    return config;
  }
  config.sampleSize = object.getFpgaType() == FpgaType::Legacy ? 4 : avalonSampleSize(resolution);
  for (std::uint32_t i = 0; i < installed; ++i)
    if (used(i)) ++config.channelSlots;
  return config;
}

int ParamUpdateChannelAI(int board, int selector) {
  korva_trace::BoardChannelTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "ParamUpdateChannelAI", board, selector);
  // The range is checked before anything else because g_boardProps is indexed with the board
  // further down.
  if (board < 0 || board >= kBoardPropCount) return korva_trace::logResult(trace, ERR_BOARD_NOT_FOUND);
  int result = korva_trace::logResult(trace, paramupdateai::ParamUpdateChannelAI(board, selector));
  // A failed step does not end the command. Each result is merged, so the later registers and the
  // channel configuration are still brought up to date.
  result = mergeErrorCode(result, korva_trace::logResult(trace, korva_seams::SetCalData(board, selector)));

  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Update the ADC_EN");
  const std::shared_ptr<KorvaBoardBackends> backends = backendsOf(board);
  // Missing backends and a missing updater take the same path, and both are an error only when the
  // board declares AI channels.
  if (const auto adcEn = backends ? backends->getUpdateAdcEn() : nullptr) {
    result = mergeErrorCode(result, korva_trace::logResult(trace, adcEn->updateAdcEn()));
  } else if (g_boardProps[board].FeatureInfo.Declared.AI != 0) {
    // A board without AI channels has no converters to enable.
    result = mergeErrorCode(result, korva_trace::logResult(trace, ERR_INTERNAL_ERROR));
  }
  if (const auto streamDataEn = backends ? backends->getUpdateStreamDataEn() : nullptr)
    (void)streamDataEn->updateStreamDataEn();

  KORVA_TRACE_LOG(trace, LogDeveloperDebug, "Update the ChannelCount for Sys-Driver");
  const AIChannelConfig config = makeAIChannelConfig(board);
  const BOARD_CHANNEL_CONFIG entry{static_cast<std::int32_t>(config.channelSlots),
                                   static_cast<std::int32_t>(config.sampleSize)};
  // This entry is stored whatever the earlier steps returned, so the driver's slot count follows
  // the Used flags even after a failed register write.
  result = mergeErrorCode(result, korva_trace::logResult(trace, updateChannelConfig(board, kAiChannelKind, entry, {})));

  // Negative codes are warnings and let the generators be refreshed; a positive code is an error
  // and skips them.
  if (result <= 0) {
    std::vector<std::int32_t> channels;
    (void)expandAIChannelList(channels, board, selector);
    sim::KorvaSystemSim& simulator = sim::systemSimulator();
    for (std::int32_t channel : channels) (void)simulator.refreshChannelGenerator(board, channel, kAiChannelKind);
  }
  return result;
}

int ParamUpdateAOPattern(int board, int pattern) {
  const std::shared_ptr<KorvaBoardBackends> backends = backendsOf(board);
  const auto view = backends ? backends->getChannelUpdateAO() : nullptr;
  return view ? view->updateAOPatternMemory(pattern) : ERR_NONE;
}

int ParamUpdateAOConstValue(int board) {
  const std::shared_ptr<KorvaBoardBackends> backends = backendsOf(board);
  const auto view = backends ? backends->getChannelUpdateAOStream() : nullptr;
  return view ? view->updateConstValues() : ERR_NONE;
}
