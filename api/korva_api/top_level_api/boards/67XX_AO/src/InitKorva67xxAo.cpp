/*
 * Brings up the output channels of one board: the control register is written once, then each
 * listed channel gets its multiplexer path, its expander direction and the updater's set-up, in
 * that order. Step codes are merged into one result, so a failed channel does not stop the others.
 */
#include "InitKorva67xxAo.h"

#include <memory>
#include <vector>

#include "AiChannelAccess.h"
#include "AoModules67xx.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BringUpCommon.h"
#include "ChannelUpdateAI_67xx_AO.h"
#include "ErrorMerge.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "signatures/UpdaterSignatures.h"

int initKorva_67xx_AO(int board_no) {
  korva_trace::BoardNoLowerTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initKorva_67xx_AO", board_no);
  const bool eightChannels = ao_67xx::isEightChannelAoBoard(board_no);
  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board_no)->getBackends();
  const std::shared_ptr<paramupdateai::IfChannelUpdate> any = backends ? backends->getChannelUpdateAI() : nullptr;
  // Null without backends or with another updater type; paths and directions are then still set,
  // but the module set-up is left out.
  const auto updater = std::dynamic_pointer_cast<paramupdateai::ChannelUpdateAI_67xx_AO>(any);

  bic::initControlRegister140(board_no);
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, board_no, 100000);
  int result = 0;
  // Hands back the step's own code, not the merged one, so an earlier channel's error cannot skip
  // a later channel.
  const auto merge = [&](int rc) {
    result = mergeErrorCode(result, korva_trace::logResult(trace, rc));
    return rc;
  };
  for (std::int32_t channel : channels) {
    ao_67xx::MuxSelection selection;
    if (!ao_67xx::aoChannelMuxSelection(eightChannels, channel, selection)) {
      merge(ERR_AI_CHANNEL_NOT_VALID);
      continue;
    }
    const auto bus = static_cast<std::uint32_t>(selection.busWord);
    // Only a positive code skips the channel; a negative one is merged and the channel goes on.
    if (merge(i2c_generic::PCA9546::selectChannel(board_no, selection.address, bus, selection.muxChannel)) > 0)
      continue;
    if (merge(i2c_generic::Set_TCA6408_Direction(board_no, ao_67xx::kExpanderAddress, bus, 0)) > 0) continue;
    if (updater) merge(updater->init(selection));
  }
  return result;
}
