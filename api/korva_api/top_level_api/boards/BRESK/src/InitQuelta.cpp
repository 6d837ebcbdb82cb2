// The bring-up of the Bresk I/O modules.
#include "InitQuelta.h"

#include <cstdint>
#include <vector>

#include "AiChannelAccess.h"
#include "ApiLog.h"
#include "BoardRegisters.h"
#include "BringUpSteps.h"
#include "ChannelUpdaterBresk.h"
#include "OnBoardChips.h"
#include "PCA9546ChannelGuard.h"
#include "TraceResultLog.h"
#include "TrimCommands.h"
#include "signatures/UpdaterSignatures.h"

namespace {

namespace chips = param_update::traits::bresk;

constexpr int kStartUpSpace = 4;
// In the TCA6408's configuration register a 0 bit makes the pin an output.
constexpr std::uint32_t kAllOutputs = 0;
constexpr int kAllChannels = 100000;

// The offset counts from the start of a block; the same list is written to both blocks.
struct StartUpWrite {
  int offset;
  std::uint32_t value;
};
// Two identical blocks, at 0x000 and 0x100.
constexpr StartUpWrite kStartUpBlock[] = {{0x002, 1}, {0x011, 0x20}, {0x012, 2}, {0x01E, 0xAA}};
// Added to each offset for the second pass, so 0x01E becomes 0x11E.
constexpr int kSecondBlock = 0x100;

}  // namespace

int initQuelta(int board) {
  korva_trace::BoardnoTrace trace(getDevLogger(), 3, __FILE__, __LINE__, "initQuelta", board);
  KORVA_TRACE_LOG_TEXT(trace, LogFuncCalls, "Call");
  // The module's start-up block lies outside the access layer's register
  // spaces on many hosts: a refused write is noted and the bring-up goes
  // on, as the module starts without it.
  for (int block : {0, kSecondBlock})
    for (const StartUpWrite& write : kStartUpBlock)
      if (!RtWriteRegister(board, kStartUpSpace, block + write.offset, write.value))
        KORVA_TRACE_LOG(trace, LogOnWarning, "Board {}: start-up register {}/0x{:03X} <- 0x{:X} was refused", board,
                        kStartUpSpace, block + write.offset, write.value);

  // Merging starts here, so refused start-up writes appear in the log but not in the returned
  // result.
  int result = 0;
  std::vector<std::int32_t> channels;
  expandAIChannelList(channels, board, kAllChannels);
  for (std::int32_t channel : channels) {
    const chips::MuxSelection selection = chips::channelMuxSelection(channel);
    const auto bus = static_cast<std::uint32_t>(selection.bus);
    const int selected = i2c_generic::PCA9546::selectChannel(board, selection.muxAddress, bus, selection.muxChannel);
    // The guard ends with each pass, also through continue, so the port is closed before the next
    // one opens. All front ends share the same addresses, and AI3 and AI4 sit behind different
    // multiplexers: a port left open at 0xE0 would make two expanders answer together.
    const i2c_generic::PCA9546ChannelGuard guard(selected, board, selection.muxAddress, bus);
    if (selected > 0) {
      result = mergeErrorCode(result, chips::kMuxSelectFailed);
      continue;
    }
    const int direction = board_init::logStep(
        trace, i2c_generic::Set_TCA6408_Direction(board, chips::kFrontEndExpander, bus, kAllOutputs));
    result = mergeErrorCode(result, direction);
    // The trim is skipped for a channel whose expander could not be set up; the other channels go
    // on.
    if (direction > 0) continue;
    board_init::mergeStep(trace, result, CmdUpdateResCMR(board, 0, channel));
  }
  // This expander sits directly on the bus, so it needs no port selection and is reached even if
  // channels failed.
  board_init::mergeStep(trace, result,
                        i2c_generic::Set_TCA6408_Direction(board, chips::kModuleExpander,
                                                           static_cast<std::uint32_t>(chips::kModuleBus), kAllOutputs));
  return result;
}
