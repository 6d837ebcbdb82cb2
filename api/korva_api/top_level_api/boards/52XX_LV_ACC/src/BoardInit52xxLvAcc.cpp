// The bring-up of the 52xx LV ACC boards.
#include "BoardInit52xxLvAcc.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AiChannelAccess.h"
#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardBackendAccess.h"
#include "BoardRegisters.h"
#include "BringUpCommon.h"
#include "BringUpSteps.h"
#include "ChannelUpdateAI_52XX_LV_ACC.h"
#include "DeviceUpdater52xxLvAcc.h"
#include "KorvaBackends.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "PCA9546ChannelGuard.h"
#include "SharedHelpers.h"
#include "TrimCommands.h"
#include "WaitClock.h"
#include "signatures/SharedSignatures.h"
#include "signatures/UpdaterSignatures.h"

namespace {

// Brings a board from its control register to trimmed front ends. After confirming the AI
// updater's type, it runs two passes over the channels, each writing one expander word per channel
// through the I2C multiplexer, with a pause between them. The second pass also issues the trim
// command for each channel it reached. Failures on a channel are merged into the result while the
// remaining channels go on; only a wrong updater ends the bring-up early.
constexpr std::uint32_t kAllOutputs = 0;
constexpr std::uint32_t kFirstWord = 0x3;
constexpr std::uint32_t kSecondWord = 0x020008;
constexpr std::uint32_t kSettleMs = 20;
constexpr int kSelectFailed = 12121212;

}  // namespace

int init_Korva3_52xx_LV_ACC(int board_no) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "init_Korva3_52xx_LV_ACC", board_no);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  bic::initControlRegister140(board_no);
  int result = 0;
  const auto merge = [&](int rc) { board_init::mergeStep(trace, result, rc); };

  const std::shared_ptr<KorvaBoardBackends> backends = getBoardMgr().part<BoardBackendAccess>(board_no)->getBackends();
  // With no backends the updater stays null, the cast below yields null too, and the function
  // leaves with the same internal error as for a wrong type.
  const std::shared_ptr<paramupdateai::IfChannelUpdate> updater = backends ? backends->getChannelUpdateAI() : nullptr;
  // Another updater would leave every front end unset while the board
  // reported itself ready.
  if (!dynamic_cast<paramupdateai::ChannelUpdateAI_52XX_LV_ACC*>(updater.get())) {
    std::string key;
    if (!readBaseBoardKey(board_no, "Updater/AiUpdateType", key)) key = "(none)";
    KORVA_TRACE_LOG(trace, LogOnError, "Board {}: the AI updater \"{}\" is not the 52xx LV ACC updater", board_no, key);
    return korva_trace::logResult(trace, ERR_INTERNAL_ERROR);
  }

  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, board_no, 100000);
  // One phase: every channel's expander all outputs with `word`; after a
  // written word `then` runs on the still selected branch.
  const auto phase = [&](std::uint32_t word, auto then) {
    for (std::int32_t channel : channels) {
      const std::optional<device_update::MuxSelection> selection = lv_acc_52xx::getChannelMuxSelection(6, channel);
      if (!selection) {
        merge(ERR_AI_CHANNEL_NOT_VALID);
        continue;
      }
      const auto bus = static_cast<std::uint32_t>(selection->busWord);
      const int selected =
          i2c_generic::PCA9546::selectChannel(board_no, selection->muxAddress, bus, selection->muxChannel);
      // Lives to the end of the loop pass, so its destructor runs after then(channel) and also on
      // each later continue.
      const i2c_generic::PCA9546ChannelGuard guard(selected, board_no, selection->muxAddress, bus);
      if (selected > 0) {
        merge(kSelectFailed);
        continue;
      }
      // The pins become outputs before the data word is written; if this fails, the word and the
      // callback are skipped for this channel.
      const int direction = board_init::logStep(
          trace, i2c_generic::Set_TCA6424_Direction(board_no, device_update::kTca6424Address, bus, kAllOutputs));
      result = mergeErrorCode(result, direction);
      if (direction > 0) continue;
      const int data = board_init::logStep(
          trace, i2c_generic::Set_TCA6424_Data(board_no, device_update::kTca6424Address, bus, word));
      result = mergeErrorCode(result, data);
      if (data > 0) continue;
      then(channel);
    }
  };
  // The whole first pass ends before the pause, so one 20 ms wait serves all channels instead of
  // one wait per channel.
  phase(kFirstWord, [](std::int32_t) {});
  // On the library's clock, so that the pause shows where time is
  // simulated; skipped where the configuration skips pauses.
  if (!isSleepSkipped(false)) korva::waitClock().sleepMs(kSettleMs);
  phase(kSecondWord, [&](std::int32_t channel) { merge(CmdUpdateCTRIMM(board_no, 0, channel)); });
  // Reached even when channels failed, because the passes collect errors in result and do not
  // return.
  setRegisterBits(board_no, 1, 0x08, 0x1, "10", 2);
  return result;
}
