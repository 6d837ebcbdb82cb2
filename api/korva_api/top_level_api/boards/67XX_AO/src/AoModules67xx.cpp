// The module path of a 67xx AO channel and the two chip operations on it.
#include "AoModules67xx.h"

#include <algorithm>
#include <bitset>

#include "ApiErrorCodes.h"
#include "ApiLog.h"
#include "BoardIdentity.h"
#include "ErrorMerge.h"
#include "KorvaBoardMgr.h"
#include "OnBoardChips.h"
#include "TraceResultLog.h"
#include "signatures/SharedSignatures.h"

namespace ao_67xx {

// Without a board record the answer is false, the same as for a board with another channel count.
bool isEightChannelAoBoard(int board) {
  const BOARD_PROP* record = getBoardMgr().part<BoardIdentity>(board)->getRawBoard();
  return record && record->FeatureInfo.Declared.AI == 8;
}

// Channels 0..3 of an eight-channel board are behind the multiplexer at 0xE0, channels 4..7 behind
// the one at 0xE2: channel 5 gives 0xE2 and multiplexer channel 1. On false, `selection` is left
// as it was. Other boards have no upper limit here, so their callers must pass a channel the
// multiplexer has.
bool aoChannelMuxSelection(bool eightChannels, int channel, MuxSelection& selection) {
  if (channel < 0 || (eightChannels && channel >= 8)) return false;
  const bool second = eightChannels && channel >= 4;
  selection.address = second ? 0xE2 : 0xE0;
  selection.busWord = static_cast<std::int32_t>(kModuleBus);
  selection.muxChannel = second ? channel - 4 : channel;
  return true;
}

}  // namespace ao_67xx

namespace param_update {

using ao_67xx::MuxSelection;

// Shared read, modify and write behind both updateTCA6408 overloads. `modify` gets the current
// port and changes it in place, so pins it leaves alone keep their level.
int ChannelUpdater_67xx_AO::writeExpander(const MuxSelection& selection, const std::function<int(int&)>& modify) const {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "param_update::ChannelUpdater_67xx_AO::updateTCA6408");
  const auto bus = static_cast<std::uint32_t>(selection.busWord);
  int port = 0;
  int result = mergeErrorCode(
      0, korva_trace::logResult(trace, i2c_generic::Get_TCA6408_Data(board_, ao_67xx::kExpanderAddress, bus, &port)));
  // A port that could not be read is not rewritten from a guess.
  if (result > 0) return result;
  result = mergeErrorCode(result, korva_trace::logResult(trace, modify(port)));
  // Runs even when `modify` reported an error, so a modifier that fails should leave a port value
  // fit to be written. Bits above the eight pins are dropped.
  const int written = i2c_generic::Set_TCA6408_Data(board_, ao_67xx::kExpanderAddress, bus,
                                                    std::bitset<8>(static_cast<unsigned>(port) & 0xFFu));
  return mergeErrorCode(result, korva_trace::logResult(trace, written));
}

// The guard is not used in the body; taking it as a parameter makes the caller hold one for the
// duration of the bus traffic.
int ChannelUpdater_67xx_AO::updateTCA6408(const MuxSelection& selection, const i2c_generic::PCA9546ChannelGuard&,
                                          const ao_67xx::ExpanderModifier& modifier) const {
  return writeExpander(selection, [&modifier](int& port) { return modifier(port); });
}

int ChannelUpdater_67xx_AO::updateTCA6408(const MuxSelection& selection, const i2c_generic::PCA9546ChannelGuard&,
                                          const ao_67xx::ExpanderModifierWith& modifier, void* extra) const {
  return writeExpander(selection, [&modifier, extra](int& port) { return modifier(port, extra); });
}

// The position in the provider's list is the register number, so an unchanged register must stay
// in the list with `changed` false; leaving it out would shift those behind it.
int ChannelUpdater_67xx_AO::updateAK4452(const MuxSelection& selection, const i2c_generic::PCA9546ChannelGuard&,
                                         const ao_67xx::DacListProvider& provider) const {
  korva_trace::NoArgumentsTrace trace(getDevLogger(), 4, __FILE__, __LINE__,
                                      "param_update::ChannelUpdater_67xx_AO::updateAK4452");
  ao_67xx::AK4452RegList list;
  int result = mergeErrorCode(0, korva_trace::logResult(trace, provider(list)));
  // Checked before the copy below, which would otherwise run past the end of the fixed-size map.
  if (list.size() > static_cast<std::size_t>(ao_67xx::kDacRegisterCount)) {
    KORVA_TRACE_LOG(trace, LogOnError, "{} registers listed, the DAC has {}", list.size(), ao_67xx::kDacRegisterCount);
    return mergeErrorCode(result, ERR_INTERNAL_ERROR);
  }
  const bool all = std::all_of(list.begin(), list.end(), [](const auto& entry) { return entry.changed; });
  // The size test is needed besides `all`, since all_of is true for an empty list. A complete list
  // goes out as one map; an empty one reaches the loop and writes nothing.
  if (all && list.size() == static_cast<std::size_t>(ao_67xx::kDacRegisterCount)) {
    i2c_ak4452::AK4452RegMap map;
    std::copy(list.begin(), list.end(), map.begin());
    const int written = i2c_ak4452::set_AK4452RegMap(board_, ao_67xx::kDacAddress, selection.busWord, map);
    return mergeErrorCode(result, korva_trace::logResult(trace, written));
  }
  // A failed register write leaves the later ones unwritten: the codec is
  // loaded in order.
  for (std::size_t reg = 0; reg < list.size(); ++reg) {
    if (!list[reg].changed) continue;
    const int written =
        i2c_ak4452::set_AK4452Reg(board_, ao_67xx::kDacAddress, selection.busWord, static_cast<int>(reg), list[reg]);
    result = mergeErrorCode(result, korva_trace::logResult(trace, written));
    if (written > 0) break;
  }
  return result;
}

}  // namespace param_update
